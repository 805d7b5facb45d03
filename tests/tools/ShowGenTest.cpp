// The synthetic show generator: what it writes must load without a problem, with every stem's content
// distinct, in whatever format it was asked for.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <set>

#include "export/Schedule.h"
#include "inspect/LoadedShow.h"
#include "inspect/ShowReading.h"
#include "support/Environment.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"
#include "tools/ToolPaths.h"

namespace oravi {
namespace {

namespace fs = std::filesystem;
using test::runProgram;
using test::velmoraProgram;

// The generator's path, from the test support's tool lookup.
const std::string showgen = test::toolProgram("velmora-showgen");

TEST(ShowGen, TinyShowInspectsWithoutProblems) {
    test::TempDir dir;
    // Two songs of two stems, one second each.
    const auto made =
        runProgram(showgen, {(dir / "show").string(), "--songs", "2", "--stems", "2", "--seconds", "1"});
    ASSERT_EQ(made.status, 0) << made.err;
    // ORAVI_SHOW_LANG=en keeps the inspect text in English; one second at the default rate gives
    // 48000 frames per song.
    const auto result = runProgram(velmoraProgram(), {"--inspect", (dir / "show" / "show.json").string()},
                                   {{"ORAVI_SHOW_LANG", "en"}});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out,
              "e001 Song 1 / Take 1: 2 stems, 48000 frames\n"
              "e002 Song 2 / Take 1: 2 stems, 48000 frames\n");
    // Any output on stderr fails the test.
    EXPECT_EQ(result.err, "");
}

// One generator setup: options are appended to the common arguments, followed by the frame count,
// channels, bit depth and schedule size expected of every song and stem.
struct Shape {
    std::string name;
    std::vector<std::string> options;
    std::int64_t frames;
    int channels;
    int bits;
    std::size_t entries;
};

class ShowGenShapes : public ::testing::TestWithParam<Shape> {};

TEST_P(ShowGenShapes, LoadsCleanWithDistinctStemsOfTheAskedFormat) {
    test::TempDir dir;
    // The in-process reader also reports in English.
    test::ScopedLanguage language("en");
    std::vector<std::string> arguments{(dir / "show").string(), "--songs", "3", "--stems", "3"};
    arguments.insert(arguments.end(), GetParam().options.begin(), GetParam().options.end());
    const auto made = runProgram(showgen, arguments);
    ASSERT_EQ(made.status, 0) << made.err;

    // The generated show is loaded in-process rather than through the program.
    const auto show = Velmora::read(dir / "show" / "show.json");
    std::set<std::string> fingerprints;
    std::size_t stems = 0;
    for (const auto& [song, scans] : show.scans)
        for (const auto& scan : scans) {
            // Problems and notes must both be empty.
            EXPECT_EQ(scan.problems, std::vector<std::string>{}) << song;
            EXPECT_EQ(scan.notes, std::vector<std::string>{}) << song;
            EXPECT_EQ(scan.songFrames, GetParam().frames);
            for (const auto& stem : scan.stems) {
                ++stems;
                EXPECT_EQ(stem.channels, GetParam().channels);
                EXPECT_EQ(stem.bitDepth, GetParam().bits);
                // Each stem's file is named after its role.
                EXPECT_EQ(stem.role + ".wav", stem.sourceName);
                ASSERT_TRUE(stem.sha256);
                // Distinct SHA-256 values show that no two stems share content.
                fingerprints.insert(*stem.sha256);
            }
        }
    // Three songs of three stems give nine.
    EXPECT_EQ(stems, 9u);
    EXPECT_EQ(fingerprints.size(), 9u);
    EXPECT_EQ(Velmora::schedule(show).size(), GetParam().entries);
}

INSTANTIATE_TEST_SUITE_P(
    Options, ShowGenShapes,
    ::testing::Values(
        Shape{"Defaults", {"--seconds", "0.5"}, 24000, 2, 24, 3},
        // Mono 24-bit with an odd frame count needs the RIFF pad byte.
        Shape{"MonoOddLength", {"--seconds", "0.0001", "--channels", "1"}, 5, 1, 24, 3},
        Shape{"SixteenBit44k", {"--seconds", "0.25", "--rate", "44100", "--bits", "16"}, 11025, 2, 16, 3},
        Shape{"ThirtyTwoBit96k", {"--seconds", "0.1", "--rate", "96000", "--bits", "32"}, 9600, 2, 32, 3},
        Shape{"ReusedRevision", {"--seconds", "0.2", "--reuse-revision"}, 9600, 2, 24, 4}),
    [](const auto& info) { return info.param.name; });

// name labels the case, options follow the folder argument, and message is a fragment expected in
// stderr.
struct Refusal {
    std::string name;
    std::vector<std::string> options;
    std::string message;
};

class ShowGenRefuses : public ::testing::TestWithParam<Refusal> {};

TEST_P(ShowGenRefuses, BadOptionsWithUsageAndNothingWritten) {
    test::TempDir dir;
    std::vector<std::string> arguments{(dir / "show").string()};
    arguments.insert(arguments.end(), GetParam().options.begin(), GetParam().options.end());
    const auto result = runProgram(showgen, arguments);
    // Each refusal exits with status 2, prints the message and the usage line, and leaves the show
    // folder uncreated.
    EXPECT_EQ(result.status, 2);
    // Messages are matched as substrings, so each case gives only a fragment.
    EXPECT_NE(result.err.find(GetParam().message), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("usage: velmora-showgen"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "show"));
}

// 128 stems are refused for leaving no port for the click, and 3601 seconds is refused with the
// --seconds range message.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShowGenRefuses,
    ::testing::Values(Refusal{"NoSongs", {"--stems", "1", "--seconds", "1"}, "--songs must be 1 to 500"},
                      Refusal{"NotANumber",
                              {"--songs", "2x", "--stems", "1", "--seconds", "1"},
                              "--songs needs a number, not \"2x\""},
                      Refusal{"ThreeChannels",
                              {"--songs", "1", "--stems", "1", "--seconds", "1", "--channels", "3"},
                              "--channels must be 1 or 2"},
                      Refusal{"EightBit",
                              {"--songs", "1", "--stems", "1", "--seconds", "1", "--bits", "8"},
                              "--bits must be 16, 24 or 32"},
                      Refusal{"TooManyPorts",
                              {"--songs", "1", "--stems", "128", "--seconds", "1"},
                              "leave a port for the click"},
                      Refusal{"LongerThanAnHour",
                              {"--songs", "1", "--stems", "1", "--seconds", "3601"},
                              "--seconds must be above 0"},
                      Refusal{"BadRate",
                              {"--songs", "1", "--stems", "1", "--seconds", "1", "--rate", "44000"},
                              "--rate must be 44100, 48000, 88200 or 96000"},
                      Refusal{"UnknownOption",
                              {"--songs", "1", "--stems", "1", "--seconds", "1", "--fast"},
                              "unknown option --fast"},
                      Refusal{"MissingValue", {"--songs"}, "--songs needs a value"}),
    [](const auto& info) { return info.param.name; });

// An existing folder that already holds a file must be refused rather than written into.
TEST(ShowGen, RefusesAFolderThatHoldsSomething) {
    test::TempDir dir;
    test::writeFile(dir / "show" / "keep.txt", "mine");
    const auto result =
        runProgram(showgen, {(dir / "show").string(), "--songs", "1", "--stems", "1", "--seconds", "1"});
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("exists and is not empty"), std::string::npos) << result.err;
    // The file is left unchanged and is still the folder's only entry.
    EXPECT_EQ(test::readFile(dir / "show" / "keep.txt"), "mine");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "show"), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace oravi
