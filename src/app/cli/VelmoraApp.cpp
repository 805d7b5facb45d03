#include "app/cli/VelmoraApp.h"

#include <cstdio>
#include <iostream>

#include "app/cli/Commands.h"
#include "base/Messages.h"

namespace oravi::VelmoraApp {

namespace {

void checkCount(bool accepted, const char* zh, const char* en) { require(accepted, uiText(zh, en)); }

void dispatch(const std::vector<std::string>& arguments) {
    const auto& keyword = arguments.front();
    const auto count = arguments.size();
    if (keyword == "--handoff") {
        checkCount(count == 4 || count == 6, "用法：Velmora --handoff 目標 演出包 輸出資料夾 [原演出包 歌曲ID]",
                   "Usage: Velmora --handoff target package output-folder [earlier-package song-id]");
        commands::handoff(arguments);
    } else if (keyword == "--to-daw") {
        checkCount(count == 3 || count == 4, "用法：Velmora --to-daw 演出包 DAW工作資料夾 [歌曲項目ID]",
                   "Usage: Velmora --to-daw package DAW-folder [setlist-entry-id]");
        commands::toDAW(arguments);
    } else if (keyword == "--levels") {
        checkCount(count >= 2, "用法：Velmora --levels 來源或--demo [項目=版本]",
                   "Usage: Velmora --levels source|--demo [entry=revision]");
        commands::levels(arguments);
    } else {
        checkCount(count >= 2, "用法：Velmora --inspect 來源或--demo；--export 來源或--demo 輸出 [項目=版本]",
                   "Usage: Velmora --inspect source|--demo; --export source|--demo output [entry=revision]");
        if (keyword == "--inspect") {
            commands::inspect(arguments);
        } else {
            commands::exportShow(arguments);
        }
    }
}

bool isCommand(const std::string& keyword) {
    return keyword == "--handoff" || keyword == "--to-daw" || keyword == "--inspect" || keyword == "--export" ||
           keyword == "--levels";
}

}  // namespace

std::optional<int> runCommand(const std::vector<std::string>& arguments) {
    if (arguments.empty() || !isCommand(arguments.front())) return std::nullopt;
    try {
        dispatch(arguments);
        std::cout.flush();
        return std::cout ? 0 : 1;
    } catch (const std::exception& failure) {
        std::cout.flush();
        std::cerr << failure.what() << '\n';
        std::cerr.flush();
        return 1;
    }
}

int main(int argc, char** argv, const WindowStart& startWindow) {
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (const auto status = runCommand(arguments)) return *status;
    if (startWindow) return startWindow(argc, argv);
    std::cerr << uiText("此版本沒有視窗；請使用 --inspect、--export、--to-daw 或 --handoff。",
                        "This build has no window; use --inspect, --export, --to-daw or --handoff.")
              << '\n';
    return 1;
}

}  // namespace oravi::VelmoraApp
