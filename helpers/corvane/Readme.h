// README.txt of a handoff: what is in the folder, where each song sits, and how to bring it into
// each DAW that was asked for, by hand.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Options.h"
#include "ShowHandoff.h"
#include "StemChanges.h"

namespace corvane {

struct Update {
    std::string earlierPackage;
    std::vector<StemChange> changes;
};

std::string readme(const ShowHandoff& handoff, const std::vector<std::string>& targets,
                   const std::optional<Update>& update);

// The note for a Pro Tools handoff, also printed in the result.
extern const char* const proToolsMessage;

// The REAPER project's file name inside the handoff folder.
extern const char* const reaperProjectName;

}  // namespace corvane
