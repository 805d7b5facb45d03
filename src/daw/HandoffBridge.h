// Handing a show package to other DAWs through the bundled handoff tool.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/Progress.h"
#include "inspect/LoadedShow.h"

namespace oravi::HandoffBridge {

enum class Target : std::uint8_t { live, cubase, nuendo12, reaper, protools, all };

const std::vector<Target>& allTargets();
std::string rawValue(Target target);
std::optional<Target> targetFromRaw(const std::string& raw);  // exact match
std::string arguments(Target target);                         // what the tool gets after --targets
std::string label(Target target);                             // in the current language

struct Result {
    std::string output;
    std::int64_t songs = 0;
    std::optional<std::string> proToolsMessage;
};

std::filesystem::path tool();  // Contents/Helpers/Corvane

// Runs the tool on an existing package. "--base"/"--entry" are passed only when both are given.
// The output must be a new folder or an empty one outside the packages (HandoffOutput::check); the
// tool writes into a staging folder beside it that is moved into place only when the tool succeeded,
// and the result's `output` names the path in place. A failure or cancel leaves the output as it was.
Result run(const std::filesystem::path& package, const std::filesystem::path& output, Target target,
           const std::optional<std::filesystem::path>& baseline, const std::optional<std::string>& entry,
           const std::filesystem::path& toolProgram = tool(), ProgressObserver* progress = nullptr);

// Checks the output as run() does, exports a package named "<output> - Show Package" beside it, then
// runs the tool on it; a failed run removes that package again.
std::pair<Result, std::filesystem::path> exportAndRun(const LoadedShow& show,
                                                      const std::filesystem::path& output, Target target,
                                                      const std::optional<std::filesystem::path>& baseline,
                                                      const std::optional<std::string>& entry,
                                                      const std::filesystem::path& toolProgram = tool(),
                                                      ProgressObserver* progress = nullptr);

}  // namespace oravi::HandoffBridge
