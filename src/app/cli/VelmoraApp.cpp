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

void checkCount(bool accepted, const char* zh, const char* en) { require(accepted, uiText(zh, en)); }

void dispatch(const std::vector<std::string>& arguments, commands::Console& console) {
    const auto& keyword = arguments.front();
    const auto count = arguments.size();
    if (keyword == "--handoff") {
        checkCount(count == 4 || count == 6,
                   "用法：Velmora --handoff 目標 演出包 輸出資料夾 [原演出包 歌曲ID]",
                   "Usage: Velmora --handoff target package output-folder [earlier-package song-id]");
        commands::handoff(arguments, console);
    } else if (keyword == "--to-daw") {
        checkCount(count == 3 || count == 4, "用法：Velmora --to-daw 演出包 DAW工作資料夾 [歌曲項目ID]",
                   "Usage: Velmora --to-daw package DAW-folder [setlist-entry-id]");
        commands::toDAW(arguments, console);
    } else if (keyword == "--verify") {
        checkCount(count == 2 || count == 3, "用法：Velmora --verify 演出包 [另一個演出包]",
                   "Usage: Velmora --verify package [other-package]");
        commands::verify(arguments, console);
    } else if (keyword == "--conform") {
        checkCount(
            count == 6, "用法：Velmora --conform 工作單 歌曲ID 版本ID 新版本資料夾 新工作單",
            "Usage: Velmora --conform worksheet song-id revision-id new-revision-folder new-worksheet");
        commands::conform(arguments, console);
    } else if (keyword == "--levels") {
        checkCount(count >= 2, "用法：Velmora --levels 來源或--demo [項目=版本]",
                   "Usage: Velmora --levels source|--demo [entry=revision]");
        commands::levels(arguments, console);
    } else {
        checkCount(count >= 2, "用法：Velmora --inspect 來源或--demo；--export 來源或--demo 輸出 [項目=版本]",
                   "Usage: Velmora --inspect source|--demo; --export source|--demo output [entry=revision]");
        if (keyword == "--inspect") {
            commands::inspect(arguments, console);
        } else {
            commands::exportShow(arguments, console);
        }
    }
}

bool isCommand(const std::string& keyword) {
    return keyword == "--handoff" || keyword == "--to-daw" || keyword == "--inspect" ||
           keyword == "--export" || keyword == "--verify" || keyword == "--levels" || keyword == "--conform";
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
    if (arguments.empty() || !isCommand(arguments.front())) return std::nullopt;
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
        dispatch(arguments, console);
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
    std::cerr
        << uiText(
               "此版本沒有視窗；請使用 --inspect、--export、--levels、--verify、--conform、--to-daw 或 "
               "--handoff。",
               "This build has no window; use --inspect, --export, --levels, --verify, --conform, --to-daw "
               "or --handoff.")
        << '\n';
    return 1;
}

}  // namespace oravi::VelmoraApp
