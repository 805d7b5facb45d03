// "velmora --to-daw" end to end with our own DAW utility and editor stand-ins from the bundle.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "daw/DAWFixture.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace oravi::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Path to the kestrune executable inside the bundle; ImportsTheWholeShow runs it with --print to
// read the written project back.
const std::string editorProgram =
    (fs::path(VELMORA_BUNDLE_DIR) / "Contents/Helpers/ORAVI Kestrune.app/Contents/MacOS/kestrune").string();

// Lists only the names directly inside folder, without recursing. A set is used so comparisons
// ignore the order the directory iterator returns.
std::set<std::string> names(const fs::path& folder) {
    std::set<std::string> out;
    for (const auto& item : fs::directory_iterator(folder)) out.insert(item.path().filename().string());
    return out;
}

// Keeps the scenes in project order, so the expected vectors check the numbering and order of the
// scenes as well as their names.
std::vector<std::string> sceneNames(const json& project) {
    std::vector<std::string> out;
    for (const auto& scene : project["scenes"]) out.push_back(scene["name"]);
    return out;
}

// dir is declared before package, so it is built first; exportTwoSongPackage can therefore write
// into it when package is initialised. Each test gets its own fresh folder and package.
class ToDAWCommand : public testing::Test {
protected:
    TempDir dir;
    fs::path package = exportTwoSongPackage(dir);

    // Prepends --to-daw to the operands and forces ORAVI_SHOW_LANG=en, so the messages can be
    // compared with English text.
    ProgramResult toDAW(const std::vector<std::string>& operands) const {
        std::vector<std::string> arguments{"--to-daw"};
        arguments.insert(arguments.end(), operands.begin(), operands.end());
        return runProgram(velmoraProgram(), arguments, {{"ORAVI_SHOW_LANG", "en"}});
    }

    // Exactly five files are allowed, and Import.json must have exactly these seven top-level
    // keys; an extra or a missing one fails. The three CSV tables must match the package's byte
    // for byte.
    void expectDAWFolder(const fs::path& folder) const {
        EXPECT_EQ(names(folder), (std::set<std::string>{"Show.qloom", "Import.json", "patch.csv", "cues.csv",
                                                        "setlist.csv"}));
        std::set<std::string> keys;
        const auto description = json::parse(readFile(folder / "Import.json"));
        for (const auto& [key, value] : description.items()) keys.insert(key);
        EXPECT_EQ(keys,
                  (std::set<std::string>{"arrangementSources", "rolePorts", "sampleRate", "sessionScenes",
                                         "showPackageID", "songConductorFiles", "songEntries"}));
        for (const char* table : {"patch.csv", "cues.csv", "setlist.csv"})
            EXPECT_EQ(readFile(folder / table), readFile(package / table)) << table;
        // rfind(prefix, 0) returns 0 only for names that begin with the prefix, so npos means no
        // ".oravi-daw-import-" entry was left beside the destination.
        for (const auto& item : fs::directory_iterator(dir.path()))
            EXPECT_EQ(item.path().filename().string().rfind(".oravi-daw-import-", 0), std::string::npos);
    }
};

TEST_F(ToDAWCommand, ImportsTheWholeShow) {
    const auto result = toDAW({package.string(), (dir / "Show DAW").string()});
    ASSERT_EQ(result.status, 0) << result.err;
    // Standard output is only the full path of Show.qloom and a newline.
    EXPECT_EQ(result.out, (dir / "Show DAW" / "Show.qloom").string() + "\n");
    EXPECT_EQ(result.err, "");
    expectDAWFolder(dir / "Show DAW");

    const auto project = json::parse(readFile(dir / "Show DAW" / "Show.qloom"));
    EXPECT_EQ(sceneNames(project), (std::vector<std::string>{"01 Song A", "02 Song B"}));
    std::map<std::string, std::string> outputs;
    // Maps each track name to its output: the tracks marked [IEM] get "none", and drums and bass
    // get "main".
    for (const auto& track : project["tracks"]) outputs[track["name"]] = track["output"];
    EXPECT_EQ(outputs,
              (std::map<std::string, std::string>{
                  {"drums", "main"}, {"bass", "main"}, {"click [IEM]", "none"}, {"guide [IEM]", "none"}}));
    // Both songs' sources are counted: six in the project and six in Import.json's
    // arrangementSources.
    EXPECT_EQ(project["sources"].size(), 6u);
    EXPECT_EQ(json::parse(readFile(dir / "Show DAW" / "Import.json"))["arrangementSources"], 6);

    // The editor stand-in opens the document and shows the same scenes.
    const auto shown = runProgram(editorProgram, {"--print", (dir / "Show DAW" / "Show.qloom").string()});
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_THAT(shown.out, testing::HasSubstr("Scenes: 2\n  01 Song A\n"));
    // In the whole-show import, Song B's bass clip starts at frame 48000. Its source is the file
    // inside the package, not a copy.
    EXPECT_THAT(shown.out,
                testing::HasSubstr("  02 Song B\n    bass: " + (package / "Songs/e2/bass.wav").string() +
                                   " at frame 48000\n"));
    // One click clip per song gives the 2 clips.
    EXPECT_THAT(shown.out, testing::HasSubstr("  click [IEM] (audio, output none, 2 clips)\n"));
}

// The third operand "e2" picks one setlist entry. The project is then named after that song and
// has one scene, renumbered 01.
TEST_F(ToDAWCommand, ImportsOneSongWithItsTempo) {
    const auto result = toDAW({package.string(), (dir / "Song B").string(), "e2"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, (dir / "Song B" / "Show.qloom").string() + "\n");
    expectDAWFolder(dir / "Song B");

    const auto project = json::parse(readFile(dir / "Song B" / "Show.qloom"));
    EXPECT_EQ(project["name"], "Song B");
    EXPECT_EQ(sceneNames(project), std::vector<std::string>{"01 Song B"});
    // With Song B alone in the project, every clip starts at 0, not at 48000 as in the whole-show
    // import.
    for (const auto& clip : project["clips"]) EXPECT_EQ(clip["at"], 0);
    EXPECT_EQ(project["tempo"], json::parse(R"([{"tick":0,"bpm":120.0},{"tick":480,"bpm":150.0}])"));
    const auto description = json::parse(readFile(dir / "Song B" / "Import.json"));
    // Only e2 is listed, and it has 3 arrangement sources against 6 for the whole show.
    EXPECT_EQ(description["songEntries"], json({"e2"}));
    EXPECT_EQ(description["arrangementSources"], 3);
}

TEST_F(ToDAWCommand, WithStandardOutputClosedSaysTheFolderWasWrittenAndWhere) {
    // Closes descriptor 1, so printing the result fails with EBADF; the expected message quotes
    // that error through strerror.
    const auto closed = [] {
        ::close(STDOUT_FILENO);
        return std::optional<std::string>();
    };
    // The destination is the relative operand "Show DAW", run from dir, so the message quotes it
    // exactly as given.
    const auto result = runProgram(velmoraProgram(), {"--to-daw", package.string(), "Show DAW"},
                                   {{"ORAVI_SHOW_LANG", "en"}}, dir.path().string(), closed);
    // The status is 1 even though the folder is complete, as expectDAWFolder then confirms.
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "The DAW folder was written to \"Show DAW\", but the result could not be printed: " +
                  std::string(std::strerror(EBADF)) + ".\n");
    expectDAWFolder(dir / "Show DAW");
}

// "e7" is not in the package, so nothing is printed to standard output and the destination folder
// is never created.
TEST_F(ToDAWCommand, ReportsAFailureAndLeavesNoFolder) {
    const auto result = toDAW({package.string(), (dir / "Nope").string(), "e7"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "The song to edit was not found.\n");
    EXPECT_FALSE(fs::exists(dir / "Nope"));
}

}  // namespace
}  // namespace oravi::test
