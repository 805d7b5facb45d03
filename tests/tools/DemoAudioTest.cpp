// The generator of the demonstration shows' audio: the same bytes on every run, and a refusal, before
// anything is written, when a worksheet describes a song folder differently from how it is rendered.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>

#include "support/RunProgram.h"
#include "support/TempDir.h"
#include "tools/ToolPaths.h"

namespace oravi {
namespace {

namespace fs = std::filesystem;
using test::runProgram;

// The generator's path, from the test support's tool lookup.
const std::string generator = test::toolProgram("velmora-demo-audio");

// The committed worksheets, as the build copied them into the bundle.
void copyWorksheets(const fs::path& to) {
    // std::filesystem::copy_file fails when the target exists, so each test copies into a fresh
    // folder.
    fs::create_directories(to);
    for (const auto* name : {"Show.json", "Tour30.json"})
        fs::copy_file(test::bundledDemo() / name, to / name);
}

TEST(DemoAudio, RendersTheSameBytesAsTheBuild) {
    test::TempDir dir;
    copyWorksheets(dir / "in");
    // The generator reads worksheets from its first argument and writes into its second.
    const auto result = runProgram(generator, {(dir / "in").string(), (dir / "out").string()});
    ASSERT_EQ(result.status, 0) << result.err;
    std::size_t files = 0;
    // Every regular file the build bundled under Songs must be rendered at the same relative path
    // with the same bytes.
    for (const auto& entry : fs::recursive_directory_iterator(test::bundledDemo() / "Songs")) {
        if (!entry.is_regular_file()) continue;
        const auto relative = fs::relative(entry.path(), test::bundledDemo());
        ASSERT_TRUE(fs::exists(dir / "out" / relative)) << relative;
        // Compared as a bool, so a mismatch does not print whole audio files.
        EXPECT_TRUE(test::readFile(entry.path()) == test::readFile(dir / "out" / relative)) << relative;
        ++files;
    }
    std::size_t rendered = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir / "out" / "Songs"))
        rendered += entry.is_regular_file();
    // Equal counts show that nothing extra was rendered, and requiring at least one file keeps an
    // empty bundle from passing.
    EXPECT_EQ(rendered, files);
    EXPECT_GT(files, 0u);
}

// name labels the case, edit changes the parsed Show.json, and message is a fragment expected in
// the generator's stderr.
struct Disagreement {
    std::string name;
    std::function<void(nlohmann::json&)> edit;
    std::string message;
};

class DemoAudioRefuses : public ::testing::TestWithParam<Disagreement> {};

TEST_P(DemoAudioRefuses, AWorksheetThatDoesNotMatchTheAudio) {
    test::TempDir dir;
    copyWorksheets(dir / "in");
    auto show = nlohmann::json::parse(test::readFile(dir / "in" / "Show.json"));
    GetParam().edit(show);
    // The edited worksheet replaces the copied one before the run.
    fs::remove(dir / "in" / "Show.json");
    test::writeFile(dir / "in" / "Show.json", show.dump(2));

    const auto result = runProgram(generator, {(dir / "in").string(), (dir / "out").string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find(GetParam().message), std::string::npos) << result.err;
    // Exit status 1 with the message, and no output folder at all, show the mismatch is caught
    // before anything is written.
    EXPECT_FALSE(fs::exists(dir / "out"));
}

// Returns a reference into show, so edits through it change the worksheet in place; an unknown
// song id throws std::out_of_range.
nlohmann::json& revision(nlohmann::json& show, const std::string& song, std::size_t index = 0) {
    for (auto& entry : show["songs"])
        if (entry["id"] == song) return entry["revisions"][index];
    throw std::out_of_range(song);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DemoAudioRefuses,
    ::testing::Values(
        Disagreement{
            "TempoEvents",
            [](auto& show) {
                // Changing one tempo event's value must be reported against that revision's
                // folder.
                revision(show, "harbour-lights")["tempo"]["tempos"][1]["microsecondsPerQuarter"] = 500000;
            },
            "revision \"main\" in Songs/harbour-lights: the worksheet tempo differs from the rendered one"},
        Disagreement{"OffsetOfALateStem",
                     [](auto& show) {
                         // One frame off the rendered offset of 120000, which the message lists.
                         revision(show, "harbour-lights")["stems"]["04 Lead Vocal.wav"]["frames"] = 120001;
                     },
                     "the stems map must give exactly these offsets: \"04 Lead Vocal.wav\": 120000"},
        Disagreement{"MissingOffset",
                     [](auto& show) { revision(show, "last-train")["stems"].erase("Lead Synth.wav"); },
                     "\"Lead Synth.wav\": 274286"},
        Disagreement{"MIDIFileInsteadOfEvents",
                     [](auto& show) {
                         // Drops the tempo.mid reference and copies inline tempo events from
                         // another song, which the generator refuses for this folder.
                         auto& album = revision(show, "paper-moon");
                         album.erase("midiFile");
                         album["tempo"] = revision(show, "harbour-lights")["tempo"];
                     },
                     "the folder's tempo comes from \"tempo.mid\""},
        Disagreement{"BWFOrigin", [](auto& show) { revision(show, "paper-moon", 1)["bwfOrigin"] = 0; },
                     "placed by their BWF time references from bwfOrigin 172800000"},
        Disagreement{"SongLength", [](auto& show) { revision(show, "last-train")["lengthFrames"] = 960000; },
                     "lengthFrames differs"},
        Disagreement{"UnknownFolder",
                     [](auto& show) { revision(show, "last-train")["folder"] = "Songs/elsewhere"; },
                     "names folder Songs/elsewhere, which this tool does not make"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace oravi
