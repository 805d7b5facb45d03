/*
 * Runs the conform command. It reads the show named by the second operand and passes it to
 * Velmora::conform along with the next two operands and the output and worksheet paths. It then
 * prints one summary line giving the converted and copied stem counts and the worksheet path. The
 * console serves as the progress observer for both calls.
 */
#include <cstring>

#include "app/cli/Commands.h"
#include "app/cli/Operands.h"
#include "base/Messages.h"
#include "conform/RevisionConform.h"
#include "inspect/ShowReading.h"

namespace oravi::commands {

void conform(const std::vector<std::string>& arguments, Console& console) {
    const auto show = Velmora::read(operandPath(arguments[1]), &console);
    const auto& worksheet = arguments[5];
    const auto result = Velmora::conform(show, arguments[2], arguments[3], operandPath(arguments[4]),
                                         operandPath(worksheet), &console);
    const auto converted = std::to_string(result.converted);
    const auto copied = std::to_string(result.copied);
    const auto heading = result.songTitle + " / " + result.revisionTitle + " · ";
    try {
        console.printLine(
            uiText(heading + "轉換" + converted + "個分軌 · 複製" + copied + "個 · " + worksheet,
                   heading + converted + " stems converted · " + copied + " copied · " + worksheet));
    } catch (const OutputFailed& failure) {
        // The new revision and worksheet are complete; the failure must not read as if they were not.
        const std::string reason = std::strerror(failure.error());
        // Only OutputFailed is rewrapped, so the message names the worksheet that now exists; any
        // other exception from printLine passes through unchanged.
        throw ShowError(uiText("新工作單已寫入「" + worksheet + "」，但無法輸出結果：" + reason + "。",
                               "The new worksheet was written to \"" + worksheet +
                                   "\", but the result could not be printed: " + reason + "."));
    }
}

}  // namespace oravi::commands
