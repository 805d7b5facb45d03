#include "app/cli/VelmoraApp.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>

#include "app/cli/Commands.h"
#include "app/cli/Console.h"
#include "app/cli/Interruption.h"
#include "app/cli/Operands.h"
#include "base/Messages.h"
#include "base/PlatformError.h"

namespace oravi::VelmoraApp {

namespace {

// One command: its keyword, the argument counts it accepts (keyword included), its usage text and
// what runs it. The list is the one place a command is known.
struct Command {
    const char* keyword;
    bool (*acceptsCount)(std::size_t);
    const char* usageZH;
    const char* usageEN;
    void (*run)(const std::vector<std::string>&, commands::Console&);
};

// The worksheet commands share one usage text; it names --demo, and --tour is accepted too.
constexpr const char* worksheetUsageZH =
    "用法：Velmora --inspect 來源或--demo；--export 來源或--demo 輸出 [項目=版本]";
constexpr const char* worksheetUsageEN =
    "Usage: Velmora --inspect source|--demo; --export source|--demo output [entry=revision]";

const std::vector<Command>& commandList() {
    // In the order the usage and the no-window line name them.
    static const std::vector<Command> list{
        {"--inspect", [](std::size_t count) { return count >= 2; }, worksheetUsageZH, worksheetUsageEN,
         commands::inspect},
        {"--export", [](std::size_t count) { return count >= 2; }, worksheetUsageZH, worksheetUsageEN,
         commands::exportShow},
        {"--levels", [](std::size_t count) { return count >= 2; },
         "用法：Velmora --levels 來源或--demo [項目=版本]",
         "Usage: Velmora --levels source|--demo [entry=revision]", commands::levels},
        {"--verify", [](std::size_t count) { return count == 2 || count == 3; },
         "用法：Velmora --verify 演出包 [另一個演出包]", "Usage: Velmora --verify package [other-package]",
         commands::verify},
        {"--conform", [](std::size_t count) { return count == 6; },
         "用法：Velmora --conform 工作單 歌曲ID 版本ID 新版本資料夾 新工作單",
         "Usage: Velmora --conform worksheet song-id revision-id new-revision-folder new-worksheet",
         commands::conform},
        {"--to-daw", [](std::size_t count) { return count == 3 || count == 4; },
         "用法：Velmora --to-daw 演出包 DAW工作資料夾 [歌曲項目ID]",
         "Usage: Velmora --to-daw package DAW-folder [setlist-entry-id]", commands::toDAW},
        {"--handoff", [](std::size_t count) { return count == 4 || count == 6; },
         "用法：Velmora --handoff 目標 演出包 輸出資料夾 [原演出包 歌曲ID]",
         "Usage: Velmora --handoff target package output-folder [earlier-package song-id]",
         commands::handoff},
    };
    return list;
}

const Command* commandFor(const std::string& keyword) {
    for (const auto& command : commandList())
        if (keyword == command.keyword) return &command;
    return nullptr;
}

// The count is checked before anything else of the command.
void dispatch(const Command& command, const std::vector<std::string>& arguments, commands::Console& console) {
    require(command.acceptsCount(arguments.size()), uiText(command.usageZH, command.usageEN));
    command.run(arguments, console);
}

// A standard stream that was closed when we started is held by /dev/null opened for reading, so a
// file opened later cannot take its number, and a write to it still fails as on a closed stream.
void holdClosedStandardStreams() {
    for (int stream = 0; stream < 3; ++stream) {
        if (::fcntl(stream, F_GETFD) != -1 || errno != EBADF) continue;
        const int held = ::open("/dev/null", O_RDONLY);
        if (held >= 0 && held != stream) {
            ::dup2(held, stream);
            ::close(held);
        }
    }
}

}  // namespace

std::optional<int> runCommand(const std::vector<std::string>& arguments) {
    const auto* command = arguments.empty() ? nullptr : commandFor(arguments.front());
    if (!command) return std::nullopt;
    holdClosedStandardStreams();
    // A reader that goes away makes a write fail with EPIPE, which is reported, instead of killing
    // the process half-way through a line.
    ::signal(SIGPIPE, SIG_IGN);
    commands::catchInterruptions();
    commands::Console console;
    const auto failed = [&](const std::string& message) {
        // Work that ends after an interruption was stopped by it (a wait cut short, say) and has
        // cleaned up as any failure does; shells expect 128 plus the signal's number.
        if (const int signal = commands::interruption(); signal != 0) {
            console.printError(OperationCancelled().what());
            return 128 + signal;
        }
        console.printError(message);
        return 1;
    };
    try {
        dispatch(*command, arguments, console);
        return 0;
    } catch (const std::filesystem::filesystem_error& failure) {
        return failed(commands::fileSystemMessage(failure));
    } catch (const PlatformError& failure) {
        return failed(failure.inCurrentLanguage());
    } catch (const std::exception& failure) {
        return failed(failure.what());
    }
}

int main(int argc, char** argv, const WindowStart& startWindow) {
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (const auto status = runCommand(arguments)) return *status;
    if (startWindow) return startWindow(argc, argv);
    // "--inspect, --export … or --handoff", from the one list of commands.
    std::string zh, en;
    const auto& list = commandList();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const bool last = i + 1 == list.size();
        zh += (i == 0 ? "" : last ? " 或 " : "、") + std::string(list[i].keyword);
        en += (i == 0 ? "" : last ? " or " : ", ") + std::string(list[i].keyword);
    }
    std::cerr << uiText("此版本沒有視窗；請使用 " + zh + "。", "This build has no window; use " + en + ".")
              << '\n';
    return 1;
}

}  // namespace oravi::VelmoraApp
