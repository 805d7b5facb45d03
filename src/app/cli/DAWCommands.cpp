#include <cstring>

#include "app/cli/Commands.h"
#include "app/cli/Operands.h"
#include "base/Messages.h"
#include "daw/DAWBridge.h"
#include "daw/HandoffBridge.h"

namespace oravi::commands {

namespace fs = std::filesystem;

namespace {

// Prints the result lines of a folder that is complete; when standard output refuses them, the
// failure says that the folder was written and where, so no one takes it for a failed run.
void printWritten(Console& console, const std::vector<std::string>& lines, const std::string& folder,
                  const char* zhWhat, const char* enWhat) {
    try {
        for (const auto& line : lines) console.printLine(line);
    } catch (const OutputFailed& failure) {
        const std::string reason = std::strerror(failure.error());
        throw ShowError(
            uiText(std::string(zhWhat) + "已寫入「" + folder + "」，但無法輸出結果：" + reason + "。",
                   std::string(enWhat) + " was written to \"" + folder +
                       "\", but the result could not be printed: " + reason + "."));
    }
}

}  // namespace

void handoff(const std::vector<std::string>& arguments, Console& console) {
    const auto target = HandoffBridge::targetFromRaw(arguments[1]);
    require(target.has_value(), uiText("不支援的DAW。", "This DAW is not supported."));
    std::optional<fs::path> baseline;
    std::optional<std::string> entry;
    if (arguments.size() == 6) {
        // As given: the tool shares our working folder, and names the earlier package as the user
        // did when it cannot be used.
        operandPath(arguments[4]);
        baseline = fs::path(arguments[4]);
        entry = arguments[5];
    }
    const auto result = HandoffBridge::run(operandPath(arguments[2]), operandPath(arguments[3]), *target,
                                           baseline, entry, HandoffBridge::tool(), &console);
    std::vector<std::string> lines{result.output};
    if (result.proToolsMessage) lines.push_back(*result.proToolsMessage);
    printWritten(console, lines, arguments[3], "交接資料夾", "The handoff folder");
}

void toDAW(const std::vector<std::string>& arguments, Console& console) {
    const auto mode =
        arguments.size() == 4 ? DAWBridge::ImportMode::entry(arguments[3]) : DAWBridge::ImportMode::show();
    const auto document = DAWBridge::importPackage(operandPath(arguments[1]), mode, operandPath(arguments[2]),
                                                   DAWBridge::utility(), &console);
    printWritten(console, {document.string()}, arguments[2], "DAW工作資料夾", "The DAW folder");
}

}  // namespace oravi::commands
