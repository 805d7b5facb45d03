// Commands whose work arrives with later parts of the program; until then they say so plainly.
#include "app/cli/Commands.h"
#include "model/Messages.h"

namespace oravi::commands {

namespace {
[[noreturn]] void notInThisBuild(const std::string& keyword) {
    throw ShowError(uiText("此版本尚未提供 " + keyword + "。", "This build does not offer " + keyword + " yet."));
}
}  // namespace

void toDAW(const std::vector<std::string>&) { notInThisBuild("--to-daw"); }
void handoff(const std::vector<std::string>&) { notInThisBuild("--handoff"); }

}  // namespace oravi::commands
