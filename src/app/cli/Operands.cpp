/*
 * Turns operands into absolute paths and file-system failures into user messages, both sharing one
 * empty-path text.
 */
#include "app/cli/Operands.h"

#include "base/LossyUTF8.h"
#include "base/Messages.h"

namespace oravi::commands {

namespace {

std::string emptyPathMessage() { return uiText("路徑不能是空的。", "A path cannot be empty."); }

}  // namespace

std::filesystem::path operandPath(const std::string& operand) {
    require(!operand.empty(), emptyPathMessage());
    // A relative operand is resolved against the current directory at the moment of the call.
    return std::filesystem::absolute(operand);
}

std::string fileSystemMessage(const std::filesystem::filesystem_error& failure) {
    const auto name = decodeUTF8Lossy(failure.path1().filename().string());
    // An empty path1 gets the empty-path message rather than the system's error text.
    if (failure.path1().empty()) return emptyPathMessage();
    const auto reason = failure.code().message();
    return uiText("無法處理「" + name + "」：" + reason + "。",
                  "Could not handle \"" + name + "\": " + reason + ".");
}

}  // namespace oravi::commands
