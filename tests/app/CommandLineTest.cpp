/*
 * Runs the built program as a child process and checks its exit status and output streams for
 * argument handling. A wrong operand count must print that command's usage on standard error with
 * status 1, in the language taken from ORAVI_SHOW_LANG or a stored showLanguage setting. Empty
 * path operands get a short message of the program's own, and arguments that name no command start
 * the window. A copy of the bundle in another folder must answer like the original.
 */
#include <gtest/gtest.h>

#include "support/RunProgram.h"
#include "support/ShowFixture.h"
#include "support/TempDir.h"

namespace oravi {
namespace {

using test::runProgram;
using test::velmoraProgram;

// --inspect and --export share this line, so the cases of both commands expect it.
const std::string worksheetUsageZh =
    "用法：Velmora --inspect 來源或--demo；--export 來源或--demo 輸出 [項目=版本]\n";
const std::string worksheetUsageEn =
    "Usage: Velmora --inspect source|--demo; --export source|--demo output [entry=revision]\n";
const std::string handoffUsageZh = "用法：Velmora --handoff 目標 演出包 輸出資料夾 [原演出包 歌曲ID]\n";
const std::string handoffUsageEn =
    "Usage: Velmora --handoff target package output-folder [earlier-package song-id]\n";
const std::string dawUsageZh = "用法：Velmora --to-daw 演出包 DAW工作資料夾 [歌曲項目ID]\n";
const std::string dawUsageEn = "Usage: Velmora --to-daw package DAW-folder [setlist-entry-id]\n";
const std::string levelsUsageZh = "用法：Velmora --levels 來源或--demo [項目=版本]\n";
const std::string levelsUsageEn = "Usage: Velmora --levels source|--demo [entry=revision]\n";
const std::string verifyUsageZh = "用法：Velmora --verify 演出包 [另一個演出包]\n";
const std::string verifyUsageEn = "Usage: Velmora --verify package [other-package]\n";

// The arguments after the program name that make a wrong count, and the exact standard error
// expected in each language.
struct UsageCase {
    std::vector<std::string> arguments;
    std::string chinese;
    std::string english;
};

class Usage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(Usage, WrongCountPrintsTheUsageOnStandardErrorAndExits1) {
    test::TempDir config;
    // First run: the variable passed as nullopt and an empty config folder, so the program falls
    // back to Chinese.
    const auto zh =
        runProgram(velmoraProgram(), GetParam().arguments,
                   {{"ORAVI_SHOW_LANG", std::nullopt}, {"XDG_CONFIG_HOME", config.path().string()}});
    EXPECT_EQ(zh.status, 1);
    EXPECT_EQ(zh.err, GetParam().chinese);
    EXPECT_EQ(zh.out, "");
    // The environment outranks a stored default in either direction.
    test::writeFile(config / "ORAVI" / "Velmora.conf", "[General]\nshowLanguage=zh\n");
    const auto en = runProgram(velmoraProgram(), GetParam().arguments,
                               {{"ORAVI_SHOW_LANG", "en"}, {"XDG_CONFIG_HOME", config.path().string()}});
    EXPECT_EQ(en.status, 1);
    EXPECT_EQ(en.err, GetParam().english);
    test::writeFile(config / "ORAVI" / "Velmora.conf", "[General]\nshowLanguage=en\n");
    // With stored en and no environment value, the file decides: English.
    const auto stored =
        runProgram(velmoraProgram(), GetParam().arguments,
                   {{"ORAVI_SHOW_LANG", std::nullopt}, {"XDG_CONFIG_HOME", config.path().string()}});
    EXPECT_EQ(stored.err, GetParam().english);
    // An unrecognised value such as fr still overrides the stored en and lands on Chinese, so any
    // set variable wins over the file.
    const auto other = runProgram(velmoraProgram(), GetParam().arguments,
                                  {{"ORAVI_SHOW_LANG", "fr"}, {"XDG_CONFIG_HOME", config.path().string()}});
    EXPECT_EQ(other.err, GetParam().chinese);
}

// Each command is tried just outside its accepted counts: --handoff takes 3 or 5 operands, so 2, 4
// and 6 fail; --to-daw takes 2 or 3, so 1 and 4 fail; --verify takes 1 or 2, so 0 and 3 fail;
// --inspect, --export and --levels get no operand at all.
INSTANTIATE_TEST_SUITE_P(
    Commands, Usage,
    ::testing::Values(UsageCase{{"--inspect"}, worksheetUsageZh, worksheetUsageEn},
                      UsageCase{{"--export"}, worksheetUsageZh, worksheetUsageEn},
                      UsageCase{{"--handoff", "a", "b"}, handoffUsageZh, handoffUsageEn},
                      UsageCase{{"--handoff", "a", "b", "c", "d"}, handoffUsageZh, handoffUsageEn},
                      UsageCase{{"--handoff", "a", "b", "c", "d", "e", "f"}, handoffUsageZh, handoffUsageEn},
                      UsageCase{{"--to-daw", "a"}, dawUsageZh, dawUsageEn},
                      UsageCase{{"--to-daw", "a", "b", "c", "d"}, dawUsageZh, dawUsageEn},
                      UsageCase{{"--levels"}, levelsUsageZh, levelsUsageEn},
                      UsageCase{{"--verify"}, verifyUsageZh, verifyUsageEn},
                      UsageCase{{"--verify", "a", "b", "c"}, verifyUsageZh, verifyUsageEn}));

// Each case puts an empty string where a path goes; for --export the source is the saved
// worksheet, so only the empty output can be refused. Exact equality shows no text from the
// filesystem library is added.
TEST(Operands, AnEmptyPathIsSaidInPlainWordsWithoutTheLibrarysText) {
    test::ShowFixture show;
    show.addDefaultStems("songs/a");
    show.save();
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--inspect", ""},
                                               {"--export", show.worksheetPath().string(), ""},
                                               {"--verify", ""},
                                               {"--to-daw", "", "daw"}}) {
        const auto en = runProgram(velmoraProgram(), arguments, {{"ORAVI_SHOW_LANG", "en"}});
        EXPECT_EQ(en.status, 1);
        EXPECT_EQ(en.err, "A path cannot be empty.\n") << arguments[0];
        const auto zh = runProgram(velmoraProgram(), arguments, {{"ORAVI_SHOW_LANG", "zh"}});
        EXPECT_EQ(zh.err, "路徑不能是空的。\n") << arguments[0];
    }
}

// None of these is a command, --help and --INSPECT included, the latter showing that matching is
// case-sensitive. Qt's offscreen platform lets the window start with no display.
TEST(Dispatch, AnythingButACommandStartsTheWindow) {
    test::TempDir config;
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {}, {"--demo"}, {"--tour"}, {"--open-show", "x.json"}, {"--help"}, {"--INSPECT"}}) {
        const auto result = runProgram(velmoraProgram(), arguments,
                                       {{"ORAVI_SHOW_LANG", "en"},
                                        {"QT_QPA_PLATFORM", "offscreen"},
                                        {"VELMORA_EXIT_AFTER_LAUNCH", "1"},
                                        {"XDG_CONFIG_HOME", config.path().string()}});
        EXPECT_EQ(result.err.find("Usage"), std::string::npos) << result.err;
#ifdef VELMORA_HAS_WINDOW
        EXPECT_EQ(result.status, 0) << result.err;
#else
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find("no window"), std::string::npos) << result.err;
#endif
    }
}

// Copies the whole bundle tree under a new parent and runs the executable inside the copy; the
// English worksheet usage with status 1 shows it started and parsed its arguments from the new
// place.
TEST(Dispatch, CopiedBundleStillFindsItself) {
    test::TempDir dir;
    const auto copy = dir / "Elsewhere" / "Velmora.app";
    std::filesystem::create_directories(copy.parent_path());
    std::filesystem::copy(VELMORA_BUNDLE_DIR, copy, std::filesystem::copy_options::recursive);
    const auto result = runProgram((copy / "Contents" / "MacOS" / "velmora").string(), {"--inspect"},
                                   {{"ORAVI_SHOW_LANG", "en"}});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, worksheetUsageEn);
}

}  // namespace
}  // namespace oravi
