// Corvane, our stand-in for the handoff tool: hands a show package to other DAWs as a folder of
// audio, tempo and marker files with a README, the show's timecode as LTC audio when the patch has
// an ltc row, a REAPER project and a DAWproject file when asked for. It makes no AAF and says so.
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "HandoffFolder.h"
#include "Options.h"
#include "base/LossyUTF8.h"
#include "base/Messages.h"
#include "base/PlatformError.h"

int main(int argc, char** argv) {
    corvane::Options options;
    try {
        options = corvane::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const corvane::UsageError& error) {
        std::cerr << "Corvane: " << error.what() << "\n" << corvane::usage << "\n";
        return 2;
    }
    try {
        const auto result = corvane::writeHandoff(options);
        std::cout << result.json().dump() << "\n";
    } catch (const std::filesystem::filesystem_error& error) {
        // The library's own text names its function; the user reads the path and the reason.
        const auto path = oravi::decodeUTF8Lossy(error.path1().string());
        const auto reason = error.code().message();
        std::cerr << oravi::uiText("無法處理「" + path + "」：" + reason + "。",
                                   "Could not handle \"" + path + "\": " + reason + ".")
                  << "\n";
        return 1;
    } catch (const oravi::PlatformError& error) {
        std::cerr << error.inCurrentLanguage() << "\n";
        return 1;
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
    return 0;
}
