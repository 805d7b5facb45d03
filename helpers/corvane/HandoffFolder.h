// One run of Corvane: check the package, gather what to hand over and write the handoff folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>

#include "Options.h"

namespace corvane {

struct HandoffResult {
    std::filesystem::path output;                     // the handoff folder
    std::int64_t songs = 0;                           // songs handed over
    bool proTools = false;                            // Pro Tools was asked for (and got no AAF)
    std::optional<std::filesystem::path> dawProject;  // the .dawproject file, when Cubase was asked for

    // {"output": the .dawproject file when there is one, else the folder, "songs": …, ["proToolsMessage": …]}
    nlohmann::json json() const;
};

// Loads the package (and the earlier one) through the timeline loader, whose failure passes
// through unchanged (the earlier package's is prefixed with its path). The output must be a new
// folder or an empty one; the handoff's audio files are copies that share no bytes with the package.
HandoffResult writeHandoff(const Options& options);

}  // namespace corvane
