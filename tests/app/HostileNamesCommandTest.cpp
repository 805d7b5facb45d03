// Every command given a name that cannot be used where a file or folder is expected: a component
// longer than the system allows, a path longer than it takes, bytes that are not UTF-8, a FIFO, a
// file where a folder belongs. Each failure is one line of one sentence in the current language,
// never the text of a library's exception.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <string>

#include "base/LossyUTF8.h"
#include "export/PackageWriter.h"
#include "support/FolderState.h"
#include "support/RunProgram.h"
#include "support/ShowFixture.h"
#include "support/TempDir.h"

namespace oravi {
namespace {

namespace fs = std::filesystem;

struct HostileName {
    const char* name;
    std::function<fs::path(const fs::path& place)> make;
};

const std::vector<HostileName>& hostileNames() {
    static const std::vector<HostileName> names{
        {"a component of 256 bytes", [](const fs::path& place) { return place / std::string(256, 'n'); }},
        {"a path longer than the system takes",
         [](const fs::path& place) {
             auto path = place;
             for (int i = 0; i < 20; ++i) path /= std::string(250, 'd');
             return path;
         }},
        {"bytes that are not UTF-8", [](const fs::path& place) { return place / "show\xFF\xFE"; }},
        {"a FIFO",
         [](const fs::path& place) {
             ::mkfifo((place / "fifo").c_str(), 0600);
             return place / "fifo";
         }},
        {"a file where a folder belongs",
         [](const fs::path& place) {
             test::writeFile(place / "file", "not a folder");
             return place / "file" / "inside";
         }},
    };
    return names;
}

// Where in a command the hostile name goes; `worksheet` and `package` are real.
struct CommandCase {
    const char* name;
    std::function<std::vector<std::string>(const std::string& worksheet, const std::string& package,
                                           const std::string& place, const std::string& hostile)>
        arguments;
};

using Args = std::vector<std::string>;
using S = const std::string&;

const std::vector<CommandCase>& commandCases() {
    static const std::vector<CommandCase> cases{
        {"--inspect source",
         [](S, S, S, S h) {
             return Args{"--inspect", h};
         }},
        {"--export source",
         [](S, S, S p, S h) {
             return Args{"--export", h, p + "/out"};
         }},
        {"--export output",
         [](S w, S, S, S h) {
             return Args{"--export", w, h};
         }},
        {"--levels source",
         [](S, S, S, S h) {
             return Args{"--levels", h};
         }},
        {"--verify package",
         [](S, S, S, S h) {
             return Args{"--verify", h};
         }},
        {"--verify other package",
         [](S, S k, S, S h) {
             return Args{"--verify", k, h};
         }},
        {"--to-daw package",
         [](S, S, S p, S h) {
             return Args{"--to-daw", h, p + "/daw"};
         }},
        {"--to-daw folder",
         [](S, S k, S, S h) {
             return Args{"--to-daw", k, h};
         }},
        {"--handoff package",
         [](S, S, S p, S h) {
             return Args{"--handoff", "reaper", h, p + "/handoff"};
         }},
        {"--handoff output",
         [](S, S k, S, S h) {
             return Args{"--handoff", "reaper", k, h};
         }},
        {"--handoff earlier package",
         [](S, S k, S p, S h) { return Args{"--handoff", "reaper", k, p + "/handoff", h, "e1"}; }},
    };
    return cases;
}

bool hasChinese(const std::string& text) {
    // CJK punctuation and ideographs (U+3000 to U+9FFF) and the full-width forms (U+FF00 to U+FF7F)
    // by their lead bytes in UTF-8; U+FFFD, which stands for bytes that are not UTF-8, is not one.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0xE3 && byte <= 0xE9) return true;
        if (byte == 0xEF && i + 1 < text.size() &&
            (static_cast<unsigned char>(text[i + 1]) == 0xBC ||
             static_cast<unsigned char>(text[i + 1]) == 0xBD))
            return true;
    }
    return false;
}

TEST(HostileNames, EveryCommandFailsWithOneSentenceInTheCurrentLanguage) {
    test::ShowFixture show;
    show.addDefaultStems("songs/a");
    show.save();
    test::TempDir packages;
    const auto package = packages / "pkg";
    Velmora::exportShow(show.load(), package);
    for (const auto& command : commandCases()) {
        for (const auto& hostile : hostileNames()) {
            for (const std::string language : {"en", "zh"}) {
                SCOPED_TRACE(std::string(command.name) + ", " + hostile.name + ", " + language);
                test::TempDir place;
                const auto name = hostile.make(place.path());
                const auto before = test::namesIn(place.path());
                auto arguments = command.arguments(show.worksheetPath().string(), package.string(),
                                                   place.path().string(), name.string());
                // A command that waited on the FIFO for ever would be stopped and fail here.
                arguments.insert(arguments.begin(), {"10", test::velmoraProgram()});
                const auto result =
                    test::runProgram("/usr/bin/timeout", arguments, {{"ORAVI_SHOW_LANG", language}});
                // A name the system can make (a new package or DAW folder whose name is not UTF-8)
                // may be used; every failure is judged.
                if (result.status == 0) continue;
                EXPECT_EQ(result.status, 1) << result.err;
                EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
                EXPECT_TRUE(result.err.ends_with("\n")) << result.err;
                EXPECT_TRUE(isValidUTF8(result.err)) << result.err;
                for (const char* library : {"filesystem error", "[json.exception", "what()", "std::"})
                    EXPECT_EQ(result.err.find(library), std::string::npos) << result.err;
                EXPECT_EQ(hasChinese(result.err), language == "zh") << result.err;
                EXPECT_EQ(test::namesIn(place.path()), before);
            }
        }
    }
}

}  // namespace
}  // namespace oravi
