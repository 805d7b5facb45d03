/*
 * Runs --inspect on fixture shows and checks the exact report text in both languages, the exit
 * status, and where problems go: under their entry on standard output, with one line per problem
 * on standard error. It also checks that a scheduling failure comes after the report, that a load
 * failure is printed alone, and that control characters in names are shown as visible symbols.
 * inspect() saves the worksheet before every run, so edits made in a test body reach the program,
 * and addSecondSong appends song b with setlist entry e2. snapshot() records the kind, hash, size
 * and modification time of every path under the show root, so a before-and-after compare can prove
 * that inspecting writes nothing. The last test runs a copied bundle that has no Demo folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>

#include "base/Fingerprint.h"
#include "support/RunProgram.h"
#include "support/SMFBuilder.h"
#include "support/ShowFixture.h"
#include "support/TempDir.h"

namespace oravi {
namespace {

namespace fs = std::filesystem;
using test::runProgram;
using test::ShowFixture;
using test::velmoraProgram;

class InspectCommand : public ::testing::Test {
protected:
    test::TempDir config;
    ShowFixture show;

    // Saving first is required: every test edits show.worksheet in memory and relies on this call
    // to write it before the program reads it.
    test::ProgramResult inspect(const std::string& language, std::vector<std::string> arguments = {}) {
        show.save();
        if (arguments.empty()) arguments = {"--inspect", show.worksheetPath().string()};
        return runProgram(velmoraProgram(), arguments,
                          {{"ORAVI_SHOW_LANG", language}, {"XDG_CONFIG_HOME", config.path().string()}});
    }

    // A second song "b" titled "Song B" with revision "x" in `folder`, played second.
    void addSecondSong(const std::string& folder) {
        // Song b is added with setlist entry e2 at timecode start 100, so the report shows two
        // lines.
        show.worksheet["songs"].push_back(
            {{"id", "b"}, {"title", "Song B"}, {"revisions", {test::defaultRevision("x", folder)}}});
        show.worksheet["setlist"].push_back({{"id", "e2"},
                                             {"song", "b"},
                                             {"revision", "x"},
                                             {"overlapFrames", 0},
                                             {"timecodeStartFrame", 100}});
    }
};

TEST_F(InspectCommand, OneLinePerEntryInEitherLanguage) {
    show.addDefaultStems("songs/a");
    addSecondSong("songs/a");
    // The length comes from the worksheet: e2 reports 96000 frames although it shares song a's
    // folder.
    show.worksheet["songs"][1]["revisions"][0]["lengthFrames"] = 96000;
    for (const auto* language : {"zh", "en"}) {
        const auto result = inspect(language);
        EXPECT_EQ(result.status, 0) << result.err;
        // The entry lines hold no translated words, so the zh and en runs must print the same two
        // lines.
        EXPECT_EQ(result.out,
                  "e1 Song A / Revision v1: 2 stems, 48000 frames\n"
                  "e2 Song B / Revision x: 2 stems, 96000 frames\n");
        EXPECT_EQ(result.err, "");
    }
}

TEST_F(InspectCommand, ProblemsAreListedUnderTheirEntryAndSchedulingThenFails) {
    show.addDefaultStems("songs/a");
    // A stem of 100 frames whose name matches no role, which adds one problem to e1.
    show.addStem("songs/a", "pad.wav", test::pcmFormat(1, 48000, 16),
                 100);  // unknown role; notes are not printed
    // An empty folder gives song b 0 stems and a problem of its own.
    fs::create_directories(show.path("songs/empty"));
    addSecondSong("songs/empty");
    const std::string unknownRole = "pad.wav · 未辨識輸出角色。請在工作單指定角色。";

    const auto zh = inspect("zh");
    EXPECT_EQ(zh.out,
              "e1 Song A / Revision v1: 3 stems, 48000 frames\n"
              "  待修正 · " +
                  unknownRole +
                  "\n"
                  "e2 Song B / Revision x: 0 stems, 48000 frames\n"
                  "  待修正 · 歌曲資料夾須包含1至256個WAV/BWF。\n");
    // Standard error has one line, for e1's unknown role, headed by song and revision; the Chinese
    // run separates them with a full-width slash.
    EXPECT_EQ(zh.err, "Song A／Revision v1 · " + unknownRole + "\n");
    EXPECT_EQ(zh.status, 1);

    // The scan keeps the Chinese text; English shows its own words, the stem's name kept.
    const std::string unknownRoleInEnglish =
        "pad.wav · The output role was not recognised. Give the role in the worksheet.";
    const auto en = inspect("en");
    EXPECT_EQ(en.out,
              "e1 Song A / Revision v1: 3 stems, 48000 frames\n"
              "  To fix · " +
                  unknownRoleInEnglish +
                  "\n"
                  "e2 Song B / Revision x: 0 stems, 48000 frames\n"
                  "  To fix · The song folder must hold 1 to 256 WAV/BWF files.\n");
    EXPECT_EQ(en.err, "Song A / Revision v1 · " + unknownRoleInEnglish + "\n");
    EXPECT_EQ(en.status, 1);
}

TEST_F(InspectCommand, ProblemsOfARevisionTheSetlistDoesNotUseLeaveTheExitAt0) {
    show.addDefaultStems("songs/a");
    // v2 points at a missing folder, but no setlist entry uses it, so its problems neither print
    // nor change the exit status.
    show.worksheet["songs"][0]["revisions"].push_back(test::defaultRevision("v2", "songs/missing"));
    const auto result = inspect("en");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "e1 Song A / Revision v1: 2 stems, 48000 frames\n");
    EXPECT_EQ(result.err, "");
}

TEST_F(InspectCommand, ASchedulingFailureComesAfterTheReport) {
    show.addDefaultStems("songs/a");
    addSecondSong("songs/a");
    show.worksheet["setlist"][1]["timecodeStartFrame"] = 24;  // the first block is [0, 25)
    const auto result = inspect("en");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out,
              "e1 Song A / Revision v1: 2 stems, 48000 frames\n"
              "e2 Song B / Revision x: 2 stems, 48000 frames\n");
    EXPECT_EQ(result.err, "The timecode block of \"Song B\" overlaps another one or runs past 24 hours.\n");
}

// Names from the worksheet are printed with their control characters as visible symbols, so one
// entry stays one line and nothing reaches the terminal as a command.
TEST_F(InspectCommand, ControlCharactersInNamesArePrintedAsVisibleSymbols) {
    show.addDefaultStems("songs/a");
    // A newline, a tab and an ESC become ␊, ␉ and ␛ in the output, while "[31m" after the ESC is
    // printed as plain text.
    show.worksheet["songs"][0]["title"] = "Song\nA\tB\x1b[31m";
    show.worksheet["songs"][0]["revisions"][0]["title"] = "Rev\r1";
    const auto result = inspect("en");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "e1 Song␊A␉B␛[31m / Rev␍1: 2 stems, 48000 frames\n");
}

// The destination's text is shown whole, a NUL in it as ␀, like the other fields.
TEST_F(InspectCommand, ANulInAPatchDestinationIsShownWhole) {
    show.addDefaultStems("songs/a");
    // The length 5 keeps the NUL inside the string; built from a plain C string it would end at
    // "FOH".
    show.worksheet["patch"][1]["destination"] = std::string("FOH\0X", 5);
    for (const auto& [language, expected] :
         {std::pair{"en",
                    "\"show.json\" has a value of the wrong kind at /patch/1/destination. Detail: unknown "
                    "destination \"FOH␀X\"; expected FOH, IEM or CONTROL\n"},
          {"zh",
           "「show.json」在/patch/1/destination的值不符合格式。詳細：unknown destination \"FOH␀X\"; "
           "expected FOH, IEM or CONTROL\n"}}) {
        const auto result = inspect(language);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, expected);
    }
}

TEST_F(InspectCommand, AnExtraArgumentIsIgnored) {
    show.addDefaultStems("songs/a");
    // The third argument is neither used nor refused, and the report is unchanged.
    const auto result = inspect("en", {"--inspect", show.worksheetPath().string(), "extra"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "e1 Song A / Revision v1: 2 stems, 48000 frames\n");
}

TEST_F(InspectCommand, ALoadFailureIsReportedAlone) {
    const auto missing = inspect("en", {"--inspect", (show.root() / "none.json").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    // The whole path: every worksheet folder may hold a "show.json".
    EXPECT_EQ(missing.err,
              "Could not read \"" + (fs::canonical(show.root()) / "none.json").string() + "\".\n");
    // A folder leading out of the worksheet's folder is refused at load time, and nothing is
    // printed on standard output.
    show.worksheet["songs"][0]["revisions"][0]["folder"] = "../elsewhere";
    const auto refused = inspect("zh");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "請使用工作單內的相對路徑「../elsewhere」。\n");
}

TEST_F(InspectCommand, ARelativeWorksheetPathIsResolvedAgainstTheWorkingFolder) {
    show.addDefaultStems("songs/a");
    show.save();
    // The worksheet is named relative to the working folder, which is set to the show root.
    const auto result = runProgram(velmoraProgram(), {"--inspect", "show.json"},
                                   {{"ORAVI_SHOW_LANG", "en"}, {"XDG_CONFIG_HOME", config.path().string()}},
                                   show.root().string());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "e1 Song A / Revision v1: 2 stems, 48000 frames\n");
}

// --- Read-only ------------------------------------------------------------------------------------

struct FileState {
    // "file", "folder" or "other", taken from lstat.
    std::string kind;
    // Filled only for regular files and left empty for all other kinds.
    std::string sha256;
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    bool operator==(const FileState&) const = default;
};

std::map<std::string, FileState> snapshot(const fs::path& root) {
    std::map<std::string, FileState> states;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // lstat, not stat, so a symbolic link is recorded as itself ("other") and is never
        // followed.
        struct stat status {};
        EXPECT_EQ(::lstat(entry.path().c_str(), &status), 0);
        FileState state;
        state.size = status.st_size;
        state.modifiedSeconds = status.st_mtim.tv_sec;
        state.modifiedNanoseconds = status.st_mtim.tv_nsec;
        if (S_ISREG(status.st_mode)) {
            state.kind = "file";
            state.sha256 = fingerprint(entry.path());
        } else if (S_ISDIR(status.st_mode)) {
            state.kind = "folder";
        } else {
            state.kind = "other";
        }
        // Keys are relative to the root, so the two snapshots can be compared name by name.
        states[fs::relative(entry.path(), root).string()] = state;
    }
    return states;
}

TEST_F(InspectCommand, LoadingLeavesEverySourceByteIdenticalAndUntouched) {
    show.addDefaultStems("songs/a");
    // A second revision with an SMF, BWF stems placed by time reference, and a broken stem.
    auto second = test::defaultRevision("v2", "songs/a2");
    second.erase("tempo");
    second.erase("commonStart");
    second["midiFile"] = "tempo.mid";
    second["bwfOrigin"] = 1000;
    show.worksheet["songs"][0]["revisions"].push_back(second);
    show.addStem("songs/a2", "drums.wav", test::pcmFormat(2, 48000, 24), 24000, 1000, 3);
    show.addStem("songs/a2", "bass.bwf", test::pcmFormat(1, 48000, 16), 24000, 25000, 4);
    // Twelve bytes: a RIFF header with no chunks, so the scan hits a stem it cannot read.
    test::writeFile(show.path("songs/a2/broken.wav"), std::string("RIFF\x10\0\0\0WAVE", 12));
    // A single-track SMF at 480 ticks per quarter, with tempo and meter events at tick 0.
    test::SMFBuilder(1, 480)
        .track(test::SMFTrack().tempo(0, 500000).meter(0, 4, 2).endOfTrack())
        .write(show.path("songs/a2/tempo.mid"));
    show.save();

    const auto before = snapshot(show.root());
    const auto result = runProgram(velmoraProgram(), {"--inspect", show.worksheetPath().string()},
                                   {{"ORAVI_SHOW_LANG", "en"}, {"XDG_CONFIG_HOME", config.path().string()}});
    // The broken stem belongs to v2, which no setlist entry uses, so the run still exits 0.
    EXPECT_EQ(result.status, 0) << result.err;
    const auto after = snapshot(show.root());
    // An equal count means nothing was added or removed; the loop then checks every path recorded
    // before.
    EXPECT_EQ(after.size(), before.size());
    for (const auto& [name, state] : before) {
        ASSERT_TRUE(after.count(name)) << name;
        const auto& now = after.at(name);
        EXPECT_EQ(now.kind, state.kind) << name;
        EXPECT_EQ(now.sha256, state.sha256) << name;
        EXPECT_EQ(now.size, state.size) << name;
        EXPECT_EQ(now.modifiedSeconds, state.modifiedSeconds) << name;
        // Modification times are compared to the nanosecond, so rewriting a file with identical
        // bytes would also fail the test.
        EXPECT_EQ(now.modifiedNanoseconds, state.modifiedNanoseconds) << name;
    }
}

// --- Demonstration worksheets --------------------------------------------------------------------------

TEST(InspectDemo, MissingDemoWorksheetInACopiedBundle) {
    test::TempDir copy;
    const fs::path bundle = VELMORA_BUNDLE_DIR;
    const auto copied = copy / "Velmora.app";
    // The program and whatever it needs beside it, but no Demo folder.
    fs::create_directories(copied / "Contents" / "Resources");
    // Only Contents/MacOS is copied, so the copy has no Resources/Demo folder.
    fs::copy(bundle / "Contents" / "MacOS", copied / "Contents" / "MacOS", fs::copy_options::recursive);
    // The program inside the copy, under the same file name as the built one.
    const auto program = (copied / "Contents" / "MacOS" / fs::path(velmoraProgram()).filename()).string();
    test::TempDir config;
    for (const auto* source : {"--demo", "--tour"}) {
        const auto en = runProgram(program, {"--inspect", source},
                                   {{"ORAVI_SHOW_LANG", "en"}, {"XDG_CONFIG_HOME", config.path().string()}});
        EXPECT_EQ(en.status, 1);
        EXPECT_EQ(en.out, "");
        EXPECT_EQ(en.err, "The demo worksheet inside the app is missing.\n");
        const auto zh = runProgram(program, {"--inspect", source},
                                   {{"ORAVI_SHOW_LANG", "zh"}, {"XDG_CONFIG_HOME", config.path().string()}});
        EXPECT_EQ(zh.status, 1);
        EXPECT_EQ(zh.err, "找不到App內的示範工作單。\n");
    }
    // A Demo folder holding only the tour still misses the show.
    fs::create_directories(copied / "Contents" / "Resources" / "Demo");
    // Only Tour30.json exists, so --demo must still report its worksheet missing: the tour file
    // does not stand in for it.
    test::writeFile(copied / "Contents" / "Resources" / "Demo" / "Tour30.json", std::string("{}"));
    const auto show = runProgram(program, {"--inspect", "--demo"},
                                 {{"ORAVI_SHOW_LANG", "en"}, {"XDG_CONFIG_HOME", config.path().string()}});
    EXPECT_EQ(show.err, "The demo worksheet inside the app is missing.\n");
}

}  // namespace
}  // namespace oravi
