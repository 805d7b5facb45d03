#include "app/cli/Commands.h"
#include "app/cli/Operands.h"
#include "base/Messages.h"
#include "daw/DAWBridge.h"
#include "daw/HandoffBridge.h"

namespace oravi::commands {

namespace fs = std::filesystem;

void handoff(const std::vector<std::string>& arguments, Console& console) {
    const auto target = HandoffBridge::targetFromRaw(arguments[1]);
    require(target.has_value(), uiText("不支援的DAW。", "This DAW is not supported."));
    std::optional<fs::path> baseline;
    std::optional<std::string> entry;
    if (arguments.size() == 6) {
        baseline = operandPath(arguments[4]);
        entry = arguments[5];
    }
    const auto result = HandoffBridge::run(operandPath(arguments[2]), operandPath(arguments[3]), *target,
                                           baseline, entry, HandoffBridge::tool(), &console);
    console.printLine(result.output);
    if (result.proToolsMessage) console.printLine(*result.proToolsMessage);
}

void toDAW(const std::vector<std::string>& arguments, Console& console) {
    const auto mode =
        arguments.size() == 4 ? DAWBridge::ImportMode::entry(arguments[3]) : DAWBridge::ImportMode::show();
    const auto document = DAWBridge::importPackage(operandPath(arguments[1]), mode, operandPath(arguments[2]),
                                                   DAWBridge::utility(), &console);
    console.printLine(document.string());
}

}  // namespace oravi::commands
