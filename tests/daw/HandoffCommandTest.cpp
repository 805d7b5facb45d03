// "velmora --handoff" end to end, with our own handoff tool in the build's bundle.
#include <gtest/gtest.h>

#include <set>

#include "daw/HandoffPackages.h"
#include "export/PackageTables.h"
#include "package/PlaybackTimeline.h"
#include "support/Environment.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace oravi {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;

const std::string proToolsNote =
    "No AAF was made for Pro Tools. The WAV files in Audio and the MIDI files in Tempo can still be "
    "imported.";

struct HandoffCommand : ::testing::Test {
    test::HandoffPackages packages;
    TempDir place;
    TempDir config;

    test::ProgramResult velmora(const std::vector<std::string>& arguments,
                                const std::string& language = "en") {
        std::vector<std::string> all{"--handoff"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return test::runProgram(test::velmoraProgram(), all,
                                {{"ORAVI_SHOW_LANG", language}, {"XDG_CONFIG_HOME", config.path().string()}},
                                place.path().string());
    }
};

TEST_F(HandoffCommand, AllHandsTheWholeShowToTheFiveAndPrintsTheDAWprojectFileAndTheProToolsNote) {
    fs::copy(packages.first(), place / "pkg", fs::copy_options::recursive);
    const auto result = velmora({"all", "pkg", "out"});  // relative to the working folder
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // The tool's output is the file a person opens: the DAWproject file, inside the folder.
    EXPECT_EQ(result.out, (place / "out" / "Test Show.dawproject").string() + "\n" + proToolsNote + "\n");

    const auto out = place / "out";
    for (const char* file :
         {"Markers.csv", "README.txt", "Show.RPP", "Test Show.dawproject", "Tempo/e1.mid", "Tempo/e2.mid"})
        EXPECT_TRUE(fs::is_regular_file(out / file)) << file;
    const auto project = readFile(out / "Show.RPP");
    const auto readme = readFile(out / "README.txt");
    // Every stem of the package is in the folder and named by the project.
    const auto timeline = PlaybackTimeline::load(place / "pkg");
    std::size_t stems = 0;
    for (const auto& entry : timeline.manifest.setlist) {
        for (const auto& stem : entry.stems) {
            const auto file = "Audio/" + entry.id() + "/" + stem.role + ".wav";
            EXPECT_TRUE(fs::is_regular_file(out / file)) << file;
            EXPECT_NE(project.find("\"" + file + "\""), std::string::npos) << file;
            ++stems;
        }
        EXPECT_NE(readme.find("  " + entry.id() + "  \"" + entry.title + "\""), std::string::npos)
            << entry.id();
    }
    EXPECT_EQ(stems, 5u);
    // Every cue of the package's table is a marker of the project.
    const auto cues = readFile(place / "pkg" / "cues.csv");
    std::size_t markers = 0;
    for (const std::string cue : {"Intro", "=Drop", "Say \"Hi\"", "Outro"}) {
        const auto row = csv({{cue}});  // as the package's table writes the field
        EXPECT_NE(cues.find(row.substr(0, row.size() - 2)), std::string::npos) << cue;
        const auto quoted = cue.find('"') == std::string::npos ? "\"" + cue + "\"" : "'" + cue + "'";
        EXPECT_NE(project.find(" " + quoted + " 0\n"), std::string::npos) << cue;
        ++markers;
    }
    EXPECT_EQ(markers, 4u);
    for (const char* section : {"\nAbleton Live\n", "\nCubase / Nuendo 14 and later\n", "\nNuendo 12\n",
                                "\nREAPER\n", "\nPro Tools\n"})
        EXPECT_NE(readme.find(section), std::string::npos) << section;
}

TEST_F(HandoffCommand, ResultWithoutTheProToolsNotePrintsExactlyOneLine) {
    const auto result = velmora({"reaper", packages.first().string(), (place / "r").string()});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, (place / "r").string() + "\n");
    EXPECT_TRUE(fs::is_regular_file(place / "r" / "Show.RPP"));
}

TEST_F(HandoffCommand, FiveOperandsHandOverOnlyThatSongAgainstTheEarlierPackage) {
    const auto result =
        velmora({"nuendo12", packages.second().string(), "upd", packages.first().string(), "e2"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, (place / "upd").string() + "\n");
    std::set<std::string> songs;
    for (const auto& item : fs::directory_iterator(place / "upd" / "Audio"))
        songs.insert(item.path().filename().string());
    EXPECT_EQ(songs, std::set<std::string>{"e2"});
    const auto readme = readFile(place / "upd" / "README.txt");
    EXPECT_NE(readme.find("drums.wav: changed"), std::string::npos) << readme;
    EXPECT_NE(readme.find("\nNuendo 12\n"), std::string::npos);  // nuendo12 reached the tool as "nuendo"
    EXPECT_FALSE(fs::exists(place / "upd" / "Show.RPP"));
}

struct Unsupported {
    const char* target;
    const char* language;
    const char* message;
};

TEST_F(HandoffCommand, TargetsAreMatchedExactlyElseThisDAWIsNotSupported) {
    for (const auto& c :
         {Unsupported{"Reaper", "en", "This DAW is not supported.\n"},
          Unsupported{"Reaper", "zh", "不支援的DAW。\n"},
          Unsupported{"nuendo", "en", "This DAW is not supported.\n"},  // the tool's word, not ours
          Unsupported{"ALL", "zh", "不支援的DAW。\n"}}) {
        const auto result = velmora({c.target, packages.first().string(), "out"}, c.language);
        EXPECT_EQ(result.status, 1) << c.target;
        EXPECT_EQ(result.err, c.message) << c.target;
        EXPECT_EQ(result.out, "");
        EXPECT_FALSE(fs::exists(place / "out"));
    }
}

TEST_F(HandoffCommand, ToolFailureIsReportedAsTheToolsOwnText) {
    const test::ScopedLanguage chinese("zh");
    fs::create_directories(place / "empty");
    std::string loader;
    try {
        PlaybackTimeline::load(place / "empty");
    } catch (const std::exception& error) {
        loader = error.what();
    }
    ASSERT_FALSE(loader.empty());
    const auto result = velmora({"live", "empty", "out"}, "zh");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, loader + "\n");
    EXPECT_EQ(result.out, "");
}

}  // namespace
}  // namespace oravi
