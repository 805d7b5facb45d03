#include "app/cli/Commands.h"
#include "daw/DAWBridge.h"
#include "daw/HandoffBridge.h"
#include "base/Messages.h"

namespace oravi::commands {

namespace fs = std::filesystem;

void handoff(const std::vector<std::string>& arguments) {
    const auto target = HandoffBridge::targetFromRaw(arguments[1]);
    require(target.has_value(), uiText("不支援的DAW。", "This DAW is not supported."));
    std::optional<fs::path> baseline;
    std::optional<std::string> entry;
    if (arguments.size() == 6) {
        baseline = fs::absolute(arguments[4]);
        entry = arguments[5];
    }
    const auto result = HandoffBridge::run(fs::absolute(arguments[2]), fs::absolute(arguments[3]), *target, baseline, entry);
    printLine(result.output);
    if (result.proToolsMessage) printLine(*result.proToolsMessage);
}

void toDAW(const std::vector<std::string>& arguments) {
    const auto mode = arguments.size() == 4 ? DAWBridge::ImportMode::entry(arguments[3]) : DAWBridge::ImportMode::show();
    const auto document = DAWBridge::importPackage(fs::absolute(arguments[1]), mode, fs::absolute(arguments[2]));
    printLine(document.string());
}

}  // namespace oravi::commands
