/*
 * Tests HandoffBridge::run and exportAndRun against FakeHandoffTool scripts. They check the
 * arguments the tool receives, how targets map to raw values and to the tool's --targets word, how
 * a failing exit's text becomes the error, and how the tool's JSON result is decoded. They also
 * check that the tool works in a hidden .handoff- folder beside the output, which becomes the
 * output only on success. Most runs use a package path the fakes never read and an output under
 * one shared temporary folder, so stagingLeft can scan that folder for leftovers. The exportAndRun
 * cases build a show with ShowFixture and check that a failed run removes the package exported
 * beside the output.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <nlohmann/json.hpp>
#include <set>
#include <system_error>

#include "base/FileIdentity.h"
#include "base/Messages.h"
#include "daw/HandoffBridge.h"
#include "daw/HandoffFakeTool.h"
#include "support/Environment.h"
#include "support/FolderState.h"
#include "support/ShowFixture.h"
#include "support/TempDir.h"

namespace oravi {
namespace {

namespace fs = std::filesystem;
using HandoffBridge::Target;
using test::FakeHandoffTool;
using test::TempDir;

// The fake tools never read the package; the output is a real place, as the bridge checks it and
// stages the tool's work beside it.
const fs::path package = "/shows/Tour - Show Package";
// A function-local static, so the folder is made on first use and kept for the whole test program;
// every test that runs into output shares this parent.
const TempDir& shows() {
    static const TempDir dir;
    return dir;
}
const fs::path output = shows() / "Tour";

// True if any entry whose name starts with .handoff- remains in folder. Used after failing runs to
// show the bridge removed its staging folder.
bool stagingLeft(const fs::path& folder = shows().path()) {
    for (const auto& item : fs::directory_iterator(folder))
        if (item.path().filename().string().starts_with(".handoff-")) return true;
    return false;
}

// The message a run fails with, or "(succeeded)".
std::string failureOf(const FakeHandoffTool& tool) {
    // Always the live target with no baseline or entry, so only the tool's exit and text decide
    // the outcome.
    try {
        HandoffBridge::run(package, output, Target::live, std::nullopt, std::nullopt, tool.program());
    } catch (const std::exception& error) {
        // what() is compared exactly by the callers, so any change in how the bridge trims or
        // replaces the tool's text shows up as a mismatch.
        return error.what();
    }
    return "(succeeded)";
}

// One row of the argument table: the run's target, its optional baseline and entry, and the
// arguments expected after the package and staging folder.
struct ArgumentCase {
    const char* name;
    Target target;
    std::optional<fs::path> baseline;
    std::optional<std::string> entry;
    std::vector<std::string> expected;  // after package and output
};

// Lets gtest name a case by its name in failure output instead of dumping its bytes.
void PrintTo(const ArgumentCase& c, std::ostream* os) { *os << c.name; }

class HandoffBridgeArguments : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(HandoffBridgeArguments, ToolGetsPackageStagingFolderTargetsAndBothOrNeitherOfBaseAndEntry) {
    const auto& c = GetParam();
    FakeHandoffTool tool(test::succeeding);
    HandoffBridge::run(package, output, c.target, c.baseline, c.entry, tool.program());
    // The tool records what it was given: [0] is the package and [1] the staging folder the bridge
    // chose, hence the size check before indexing.
    auto arguments = tool.arguments();
    ASSERT_GE(arguments.size(), 2u);
    // The tool writes into a hidden folder beside the output, which is moved into place afterwards.
    const fs::path staging = arguments[1];
    EXPECT_EQ(staging.parent_path(), output.parent_path());
    EXPECT_TRUE(staging.filename().string().starts_with(".handoff-")) << staging;
    // By the time run returns, the staging folder has been renamed to output, so nothing is left
    // under the staging name.
    EXPECT_FALSE(fs::exists(staging));
    EXPECT_TRUE(fs::is_directory(output));
    // The staging name differs per run, so the expected list takes it from what the tool actually
    // received.
    auto expected = std::vector<std::string>{package.string(), arguments[1]};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(arguments, expected);
}

// The cases show that nuendo12 reaches the tool as nuendo and that all expands to the five names
// in a fixed order. They also show that --base and --entry are passed only as a pair: a baseline
// without an entry, or an entry without a baseline, drops both.
INSTANTIATE_TEST_SUITE_P(
    Cases, HandoffBridgeArguments,
    ::testing::Values(
        ArgumentCase{"Live", Target::live, {}, {}, {"--targets", "live"}},
        ArgumentCase{"Cubase", Target::cubase, {}, {}, {"--targets", "cubase"}},
        ArgumentCase{"Nuendo12PassesNuendo", Target::nuendo12, {}, {}, {"--targets", "nuendo"}},
        ArgumentCase{"Reaper", Target::reaper, {}, {}, {"--targets", "reaper"}},
        ArgumentCase{"ProTools", Target::protools, {}, {}, {"--targets", "protools"}},
        ArgumentCase{
            "AllPassesTheFive", Target::all, {}, {}, {"--targets", "live,cubase,nuendo,reaper,protools"}},
        ArgumentCase{"BaselineAndEntry",
                     Target::reaper,
                     fs::path("/shows/Old Package"),
                     "e 2",
                     {"--targets", "reaper", "--base", "/shows/Old Package", "--entry", "e 2"}},
        ArgumentCase{"BaselineWithoutEntryPassesNeither",
                     Target::reaper,
                     fs::path("/shows/Old"),
                     {},
                     {"--targets", "reaper"}},
        ArgumentCase{"EntryWithoutBaselinePassesNeither", Target::reaper, {}, "e2", {"--targets", "reaper"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HandoffBridgeTargets, RawValuesAreExactAndNotTheToolArguments) {
    // Every target survives a round trip through its raw value. The rejected spellings below show
    // the match is case-sensitive and untrimmed, takes one value only, and does not accept the
    // tool's nuendo word.
    for (const auto target : HandoffBridge::allTargets())
        EXPECT_EQ(HandoffBridge::targetFromRaw(HandoffBridge::rawValue(target)), target);
    for (const char* raw : {"Reaper", "ALL", "nuendo", " live", "live,cubase", ""})
        EXPECT_EQ(HandoffBridge::targetFromRaw(raw), std::nullopt) << raw;
}

struct FailureCase {
    const char* name;
    const char* body;
    std::string message;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class HandoffBridgeFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(HandoffBridgeFailures, NonZeroExitFailsWithTheToolsTrimmedText) {
    const test::ScopedLanguage english("en");  // the tool's words are never translated
    FakeHandoffTool tool(GetParam().body);
    EXPECT_EQ(failureOf(tool), GetParam().message);
}

// The cases trace the trimming. In OnlyStandardOutputTrimmed the leading spaces, line feed and tab
// go, and so do the trailing space, carriage return and line feeds, leaving out of disk space.
// InnerLinesKept shows only the ends are cut. InvalidUTF8Replaced turns the lone bad byte into
// U+FFFD and keeps the valid multi-byte sequence. KilledBySignal shows that death by signal also
// counts as failure.
INSTANTIATE_TEST_SUITE_P(
    Cases, HandoffBridgeFailures,
    ::testing::Values(
        FailureCase{"StandardErrorLineWithoutItsLineFeed", "echo 'Das Paket fehlt.' >&2; exit 2",
                    "Das Paket fehlt."},
        FailureCase{"OnlyStandardOutputTrimmed", "printf '  \\n\\tout of disk space \\r\\n\\n'; exit 1",
                    "out of disk space"},
        FailureCase{"StandardErrorWinsOverOutput",
                    "echo '{\"output\": \"x\", \"songs\": 1}'; echo 'broke' >&2; exit 3", "broke"},
        FailureCase{"InnerLinesKept", "printf 'first\\n\\nsecond\\n' >&2; exit 1", "first\n\nsecond"},
        FailureCase{"InvalidUTF8Replaced", "printf 'caf\\351 \\344\\275\\240\\n' >&2; exit 1",
                    "caf\xEF\xBF\xBD \xE4\xBD\xA0"},
        FailureCase{"KilledBySignal", "echo 'killed' >&2; kill -9 $$", "killed"}),
    [](const auto& info) { return std::string(info.param.name); });

// A body the fake tool prints as its whole standard output before exiting with status zero.
struct DecodeCase {
    const char* name;
    const char* json;
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class HandoffBridgeBadResults : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(HandoffBridgeBadResults, SuccessWithoutAValidResultIsTheDecodersError) {
    // printf '%s' prints the JSON as data without a trailing line feed. The JSON sits inside
    // single quotes, so no case may contain one.
    FakeHandoffTool tool(std::string("printf '%s' '") + GetParam().json + "'");
    EXPECT_THROW(
        HandoffBridge::run(package, output, Target::live, std::nullopt, std::nullopt, tool.program()),
        nlohmann::json::exception);
    // Even when decoding throws, the staging folder beside output must already be gone.
    EXPECT_FALSE(stagingLeft());
}

// Together the cases require an object with a text output and an integer songs. When
// proToolsMessage is present and not null, it must be text.
INSTANTIATE_TEST_SUITE_P(
    Cases, HandoffBridgeBadResults,
    ::testing::Values(DecodeCase{"NoSongs", R"({"output": "/x"})"}, DecodeCase{"NoOutput", R"({"songs": 2})"},
                      DecodeCase{"SongsNotAnInteger", R"({"output": "/x", "songs": 1.5})"},
                      DecodeCase{"SongsAsText", R"({"output": "/x", "songs": "2"})"},
                      DecodeCase{"OutputNotText", R"({"output": 7, "songs": 2})"},
                      DecodeCase{"MessageNotText", R"({"output": "/x", "songs": 2, "proToolsMessage": 1})"},
                      DecodeCase{"NotAnObject", R"(["/x", 2])"}, DecodeCase{"NothingPrinted", ""},
                      DecodeCase{"NotJSON", "done"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HandoffBridgeResult, DecodesOutputSongsAndTheOptionalMessageIgnoringOtherKeys) {
    // Keys other than output, songs and proToolsMessage are ignored. Text on standard error does
    // not fail a run that exits with zero.
    FakeHandoffTool plain(
        R"(printf '{"output": "/h/Tour", "songs": 12, "extra": [1]}' ; echo 'warning' >&2)");
    const auto result =
        HandoffBridge::run(package, output, Target::live, std::nullopt, std::nullopt, plain.program());
    EXPECT_EQ(result.output, "/h/Tour");
    EXPECT_EQ(result.songs, 12);
    EXPECT_EQ(result.proToolsMessage, std::nullopt);

    FakeHandoffTool noted(R"(printf '{"output": "o", "songs": -1, "proToolsMessage": "No AAF."}')");
    const auto withNote =
        HandoffBridge::run(package, output, Target::protools, std::nullopt, std::nullopt, noted.program());
    EXPECT_EQ(withNote.songs, -1);  // carried, not interpreted
    EXPECT_EQ(withNote.proToolsMessage, "No AAF.");

    // A JSON null for the message decodes the same as an absent key.
    FakeHandoffTool nullNote(R"(printf '{"output": "o", "songs": 0, "proToolsMessage": null}')");
    EXPECT_EQ(HandoffBridge::run(package, output, Target::all, std::nullopt, std::nullopt, nullNote.program())
                  .proToolsMessage,
              std::nullopt);
}

TEST(HandoffBridgeResult, ToolFloodingStandardErrorBeforeItsOutputStillCompletes) {
    // 1 MiB on standard error, far more than a pipe holds, before a word on standard output: a
    // bridge that read the streams one after the other would wait for ever.
    FakeHandoffTool flood(
        "head -c 1048576 /dev/zero | tr '\\000' e >&2; printf '{\"output\": \"/o\", \"songs\": 3}'");
    EXPECT_EQ(
        HandoffBridge::run(package, output, Target::live, std::nullopt, std::nullopt, flood.program()).songs,
        3);

    // Both streams overflow a pipe here and the tool fails. The message is all of standard error:
    // 1048576 e characters, then last words, with no line feed between because tr writes none and
    // the trailing one is trimmed. Standard output is dropped because standard error wins.
    FakeHandoffTool both(
        "head -c 1048576 /dev/zero | tr '\\000' o; head -c 1048576 /dev/zero | tr '\\000' e >&2; "
        "echo 'last words' >&2; exit 4");
    EXPECT_EQ(failureOf(both), std::string(1048576, 'e') + "last words");
}

// A missing program and one without execute permission both surface as std::system_error carrying
// the platform's errno.
TEST(HandoffBridgeLaunch, ToolThatCannotStartFailsWithThePlatformsError) {
    TempDir dir;
    EXPECT_THROW(
        {
            try {
                HandoffBridge::run(package, output, Target::live, std::nullopt, std::nullopt,
                                   dir / "Corvane");
            } catch (const std::system_error& error) {
                // The message names the tool by its file name only, not its full path, and ends
                // with the errno text and a full stop.
                EXPECT_EQ(std::string(error.what()),
                          "Could not start \"Corvane\": No such file or directory.");
                EXPECT_EQ(error.code().value(), ENOENT);
                // Rethrown so EXPECT_THROW still sees the exception after its text was checked.
                throw;
            }
        },
        std::system_error);

    test::writeFile(dir / "Corvane", "#!/bin/sh\necho '{}'\n");
    // Replaces the permissions with owner read and write only. The script is valid, but starting
    // it fails with EACCES.
    fs::permissions(dir / "Corvane", fs::perms::owner_read | fs::perms::owner_write);
    try {
        HandoffBridge::run(package, output, Target::live, std::nullopt, std::nullopt, dir / "Corvane");
        ADD_FAILURE() << "a tool without execute permission ran";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), EACCES);
    }
}

// What the tool writes reaches the output only when it succeeded, in one rename.
struct HandoffBridgeStaging : ::testing::Test {
    // A fresh folder per test, so the names in it show exactly what a run leaves behind.
    TempDir place;
    fs::path out = place / "Handoff";
};

TEST_F(HandoffBridgeStaging, SuccessMovesTheToolsFolderIntoPlaceAndNamesItsFileThere) {
    // $2 is the staging folder. The tool reports a file inside it, and the result must name that
    // file at its final place in out.
    FakeHandoffTool tool(
        R"(touch "$2/Tour.dawproject" && printf '{"output": "%s/Tour.dawproject", "songs": 2}' "$2")");
    // Runs once where out does not exist and once where it is an empty folder. Both must end with
    // only Handoff in place.
    for (const bool existedEmpty : {false, true}) {
        fs::remove_all(out);
        if (existedEmpty) fs::create_directory(out);
        const auto result =
            HandoffBridge::run(package, out, Target::cubase, std::nullopt, std::nullopt, tool.program());
        EXPECT_EQ(result.output, (out / "Tour.dawproject").string());
        EXPECT_TRUE(fs::is_regular_file(out / "Tour.dawproject"));
        EXPECT_EQ(test::namesIn(place.path()), std::set<std::string>{"Handoff"});
    }
}

TEST_F(HandoffBridgeStaging, FailedToolLeavesTheOutputAsItWasAndNoStaging) {
    // The same failing tool runs twice: first against the shared output, then against an empty out
    // made here, whose identity must survive the failed run.
    FakeHandoffTool tool(R"(mkdir "$2/Audio" && touch "$2/Show.RPP" && echo 'disk full' >&2 && exit 1)");
    EXPECT_EQ(failureOf(tool), "disk full");  // beside shows()/Tour
    EXPECT_FALSE(stagingLeft());
    fs::create_directory(out);
    const auto before = identityAt(out);
    // A non-zero exit surfaces as ShowError, the same failure failureOf reads above as disk full.
    EXPECT_THROW(HandoffBridge::run(package, out, Target::reaper, std::nullopt, std::nullopt, tool.program()),
                 ShowError);
    EXPECT_EQ(test::namesIn(place.path()), std::set<std::string>{"Handoff"});
    EXPECT_EQ(test::namesIn(out), std::set<std::string>{});
    EXPECT_EQ(identityAt(out), before);  // the same folder, untouched
}

TEST(HandoffBridgeLaunch, DefaultToolIsCorvaneInTheBundlesHelpers) {
    // The default tool lies inside an application bundle, at Contents/Helpers/Corvane.
    EXPECT_EQ(HandoffBridge::tool().filename(), "Corvane");
    EXPECT_EQ(HandoffBridge::tool().parent_path().filename(), "Helpers");
    EXPECT_EQ(HandoffBridge::tool().parent_path().parent_path().filename(), "Contents");
}

// exportAndRun: a package named after the output folder, beside it, that a failed run removes.
struct HandoffBridgeExport : ::testing::Test {
    test::ShowFixture show;
    TempDir place;

    // Gives the show one song with its default stems, so load() yields a show that exportAndRun
    // can write as a package.
    void SetUp() override { show.addDefaultStems("songs/a"); }

    // Lists place one level deep, so a package or staging folder left beside the output shows up
    // by name.
    std::set<std::string> namesInPlace() const {
        std::set<std::string> names;
        for (const auto& item : fs::directory_iterator(place.path()))
            names.insert(item.path().filename().string());
        return names;
    }
};

TEST_F(HandoffBridgeExport, ExportsBesideTheOutputAndRunsTheToolOnIt) {
    FakeHandoffTool tool(test::succeeding);
    // The second path ends in a separator, so its filename is empty and the name comes from its
    // parent, Other. Both cases yield "<name> - Show Package" beside the output.
    for (const auto& given : {place / "Handoff", place / "Other/"}) {
        const auto [result, made] = HandoffBridge::exportAndRun(show.load(), given, Target::nuendo12,
                                                                std::nullopt, std::nullopt, tool.program());
        const auto name =
            given.has_filename() ? given.filename().string() : given.parent_path().filename().string();
        EXPECT_EQ(made, place / (name + " - Show Package"));
        EXPECT_TRUE(fs::is_regular_file(made / "show.json"));
        EXPECT_EQ(result.output, "/done");
        const auto arguments = tool.arguments();
        // Package, staging folder, --targets and the target word; nuendo12 is passed as nuendo.
        ASSERT_EQ(arguments.size(), 4u);
        EXPECT_EQ(fs::path(arguments[0]), made);
        EXPECT_EQ(arguments[3], "nuendo");
    }
    EXPECT_EQ(namesInPlace(),
              (std::set<std::string>{"Handoff", "Handoff - Show Package", "Other", "Other - Show Package"}));
}

// Both a non-zero exit and an undecodable result come after the export. Either way place must end
// empty: no package, no output folder, no staging.
TEST_F(HandoffBridgeExport, FailedRunRemovesTheFreshPackageAndPassesTheFailureOn) {
    FakeHandoffTool tool("echo 'no space left' >&2; exit 2");
    try {
        HandoffBridge::exportAndRun(show.load(), place / "Handoff", Target::all, std::nullopt, std::nullopt,
                                    tool.program());
        ADD_FAILURE() << "the failing tool was not reported";
    } catch (const ShowError& error) {
        EXPECT_EQ(error.message(), "no space left");
    }
    // The tool did run, so the empty place shows the package was made and then removed, not that
    // the export was skipped.
    EXPECT_TRUE(tool.ran());
    EXPECT_EQ(namesInPlace(), std::set<std::string>{});

    FakeHandoffTool garbage("echo 'not json'");
    EXPECT_THROW(HandoffBridge::exportAndRun(show.load(), place / "Handoff", Target::all, std::nullopt,
                                             std::nullopt, garbage.program()),
                 nlohmann::json::exception);
    EXPECT_EQ(namesInPlace(), std::set<std::string>{});
}

// The output is checked before anything is exported: the tool never runs and no package appears
// beside Handoff.
TEST_F(HandoffBridgeExport, OutputThatIsNotNewOrEmptyIsRefusedBeforeTheExport) {
    const test::ScopedLanguage english("en");
    test::writeFile(place / "Handoff" / "mine.txt", "keep");
    FakeHandoffTool tool(test::succeeding);
    try {
        HandoffBridge::exportAndRun(show.load(), place / "Handoff", Target::all, std::nullopt, std::nullopt,
                                    tool.program());
        ADD_FAILURE() << "a handoff into a folder with something in it was accepted";
    } catch (const ShowError& error) {
        EXPECT_EQ(error.message(), "\"" + (place / "Handoff").string() +
                                       "\" is not empty; a handoff is written only into a new folder or an "
                                       "empty one.");
    }
    EXPECT_FALSE(tool.ran());
    EXPECT_EQ(namesInPlace(), std::set<std::string>{"Handoff"});
}

// An output folder that existed empty stays, and stays empty. The package and the staging folder
// holding the tool's Show.RPP are removed.
TEST_F(HandoffBridgeExport, FailedRunLeavesAnEmptyOutputEmptyAndRemovesThePackageAndTheStaging) {
    fs::create_directory(place / "Handoff");
    FakeHandoffTool tool(R"(touch "$2/Show.RPP"; echo 'broke' >&2; exit 1)");
    EXPECT_THROW(HandoffBridge::exportAndRun(show.load(), place / "Handoff", Target::reaper, std::nullopt,
                                             std::nullopt, tool.program()),
                 ShowError);
    EXPECT_TRUE(tool.ran());
    EXPECT_EQ(namesInPlace(), std::set<std::string>{"Handoff"});
    EXPECT_EQ(test::namesIn(place / "Handoff"), std::set<std::string>{});
}

// An export that would land on an existing package folder fails in the chosen language. It leaves
// that folder's file untouched and never starts the tool.
TEST_F(HandoffBridgeExport, FailedExportStopsBeforeTheToolAndLeavesAnExistingPackageAlone) {
    const test::ScopedLanguage chinese("zh");
    test::writeFile(place / "Handoff - Show Package" / "mine.txt", "keep");
    FakeHandoffTool tool(test::succeeding);
    try {
        HandoffBridge::exportAndRun(show.load(), place / "Handoff", Target::live, std::nullopt, std::nullopt,
                                    tool.program());
        ADD_FAILURE() << "an export over an existing folder succeeded";
    } catch (const ShowError& error) {
        EXPECT_EQ(error.message(), "已存在同名演出包，請用新名稱。");
    }
    EXPECT_FALSE(tool.ran());
    EXPECT_EQ(test::readFile(place / "Handoff - Show Package" / "mine.txt"), "keep");
}

}  // namespace
}  // namespace oravi
