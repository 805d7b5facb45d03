// The DAW import against a recording fake utility: what it is asked, in which order, and what
// the import leaves behind when the DAW or the destination lets it down.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <regex>
#include <sstream>

#include "base/Fingerprint.h"
#include "base/Messages.h"
#include "daw/DAWBridge.h"
#include "daw/DAWFixture.h"
#include "daw/FakeUtility.h"
#include "export/PackageWriter.h"
#include "io/WriteCalls.h"
#include "support/Environment.h"
#include "support/ShowFixture.h"
#include "support/TempDir.h"

namespace oravi::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Records every request in "requests" and its pid in "pid"; answers like a DAW that numbers
// scenes from 101, new tracks from 10 and clips from 1001. "config.json" beside it can change
// answers ("answers": command → answer), fail commands ("fail": command → text), and shape
// "inspect_session" ("missingSources", "extraTracks", "tempo", "meter").
const char* recordingUtility = R"(import json, os, sys
here = os.path.dirname(os.path.abspath(__file__))
config = json.load(open(os.path.join(here, "config.json")))
open(os.path.join(here, "pid"), "w").write(str(os.getpid()))
log = open(os.path.join(here, "requests"), "a")
scenes, clips, sources, tracks, next_track = 0, 0, 0, set(), 10
def reply(id, text, error):
    print(json.dumps({"jsonrpc": "2.0", "id": id, "result": {"content": [{"type": "text", "text": text}], "isError": error}}), flush=True)
for line in sys.stdin:
    log.write(line); log.flush()
    request = json.loads(line)
    arguments = request["params"]["arguments"]
    if request["params"]["name"] == "inspect_session":
        answer = {"sources": [{}] * (sources - config.get("missingSources", 0)),
                  "tracks": [{}] * (len(tracks) + config.get("extraTracks", 0)),
                  "tempo": config.get("tempo", []), "meter": config.get("meter", [])}
        reply(request["id"], json.dumps(answer), False)
        continue
    command, params = arguments["command"], arguments["params"]
    if command in config.get("fail", {}):
        reply(request["id"], config["fail"][command], True)
        continue
    answer = {}
    if command == "session.scene.add":
        scenes += 1
        answer = {"scene": 100 + scenes}
    elif command == "file.import_midi":
        answer = {"tracks": [7, 8]}
    elif command == "file.import_audio":
        track = params.get("track")
        if track is None:
            track, next_track = next_track, next_track + 1
        tracks.add(track)
        clips, sources = clips + 1, sources + 1
        answer = {"imported": [{"track": track, "clip": 1000 + clips}]}
    elif command == "session.save":
        open(params["path"], "w").write("{}\n")
    answer = config.get("answers", {}).get(command, answer)
    reply(request["id"], json.dumps(answer), False)
)";

// Song B's clock as the fake DAW reports it on its 960-tick scale: the 400000 µs change at PPQ 480
// tick 240 becomes 150 BPM at tick 480.
const json songBTempo = json::parse(R"([{"tick":0,"bpm":120.0},{"tick":480,"bpm":150.0}])");
const json songBMeter = json::parse(R"([{"tick":0,"numerator":4,"denominator":4}])");

// Owns a temp folder holding the fake utility and its config.json. The script writes "requests"
// and "pid" beside itself, so reading those files shows what the import asked.
struct Recorder {
    TempDir tools;
    fs::path utility;

    explicit Recorder(const json& config = json::object()) {
        // The config is written first, because the script loads config.json as soon as it starts.
        writeFile(tools / "config.json", config.dump());
        utility = writeScript(tools / "quaverloom-cli", pythonShebang() + recordingUtility);
    }

    // The pid file appears only once the utility has run, so this tells whether the import got as
    // far as starting it.
    bool started() const { return fs::exists(tools / "pid"); }
    pid_t pid() const { return static_cast<pid_t>(std::stoi(readFile(tools / "pid"))); }

    // Each request as {"command", "params"} for "execute", else {"tool", "arguments"}; the
    // staging document's path (checked here) reads "<staging>/Show.qloom".
    std::vector<json> requests(const fs::path& parent) const {
        // Escapes the regex metacharacters in parent so its path matches literally. The pattern
        // then expects a staging folder named with an uppercase 8-4-4-4-12 hex id, holding
        // Show.qloom.
        const std::regex staging(
            std::regex_replace(parent.string(), std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
            R"(/\.oravi-daw-import-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}/Show\.qloom)");
        std::vector<json> out;
        // Each line of "requests" is one JSON-RPC request, exactly as the script logged it.
        std::istringstream lines(readFile(tools / "requests"));
        for (std::string line; std::getline(lines, line);) {
            const auto request = json::parse(line);
            const auto& call = request["params"];
            // Calls other than execute, such as inspect_session, keep their tool name and
            // arguments unchanged.
            if (call["name"] != "execute") {
                out.push_back({{"tool", call["name"]}, {"arguments", call["arguments"]}});
                continue;
            }
            auto params = call["arguments"]["params"];
            // Only a path matching the staging pattern is replaced. A document saved anywhere else
            // keeps its real path and fails the comparison with the expected list.
            if (params.contains("path") && std::regex_match(params["path"].get<std::string>(), staging))
                params["path"] = "<staging>/Show.qloom";
            out.push_back({{"command", call["arguments"]["command"]}, {"params", params}});
        }
        return out;
    }
};

// Builds one expected execute entry in the same shape that requests returns.
json call(const std::string& command, json params) {
    return {{"command", command}, {"params", std::move(params)}};
}

class DAWImport : public testing::Test {
protected:
    ScopedLanguage language{"en"};
    TempDir dir;
    fs::path package = exportTwoSongPackage(dir);
    // Canonical, so the staging regex built from it matches the paths in the log.
    fs::path work = fs::canonical(dir.path());
    fs::path destination = work / "Show DAW";

    // Path of one stem in the exported package, for example <package>/Songs/e1/bass.wav.
    std::string wav(const std::string& entry, const std::string& role) const {
        return (package / "Songs" / entry / (role + ".wav")).string();
    }
    // Without a track, the fake puts the clip on a new track. The second overload names the track
    // that an earlier song's role already holds.
    json importAudio(const std::string& entry, const std::string& role, std::int64_t at) const {
        return call("file.import_audio", {{"path", wav(entry, role)}, {"at", at}});
    }
    json importAudio(const std::string& entry, const std::string& role, std::int64_t at,
                     std::int64_t track) const {
        return call("file.import_audio", {{"path", wav(entry, role)}, {"at", at}, {"track", track}});
    }
    static json place(std::int64_t scene, std::int64_t track, std::int64_t clip) {
        return call("session.slot.place", {{"scene", scene}, {"track", track}, {"from_clip", clip}});
    }
    // The requests that end every successful import here: launch quantize set to none, a save to
    // the staging document, a reopen of it, and a full inspect_session.
    static std::vector<json> closing() {
        return {call("session.launch_quantize", {{"value", "none"}}),
                call("session.save", {{"path", "<staging>/Show.qloom"}}),
                call("session.open", {{"path", "<staging>/Show.qloom"}}),
                {{"tool", "inspect_session"}, {"arguments", {{"detail", "full"}}}}};
    }
    // Returns the exception text, or "(imported)" when the import succeeds, so tests compare one
    // string.
    std::string failure(const Recorder& fake, const DAWBridge::ImportMode& mode) const {
        try {
            DAWBridge::importPackage(package, mode, destination, fake.utility);
        } catch (const std::exception& error) {
            return error.what();
        }
        return "(imported)";
    }
};

TEST_F(DAWImport, WholeShowMakesOneSceneASongAndOneTrackARole) {
    Recorder fake;
    // The returned path is the project document inside the final destination folder.
    EXPECT_EQ(DAWBridge::importPackage(package, DAWBridge::ImportMode::show(), destination, fake.utility),
              destination / "Show.qloom");

    // The fake numbers scenes 101 and 102, tracks from 10 and clips from 1001. Song A's bass,
    // drums and click get tracks 10–12 and clips 1001–1003. IEM roles get " [IEM]" added to the
    // name and output none. In song B, guide gets the next new track, 13.
    std::vector<json> expected{
        call("session.new", {{"name", "Test Show"}, {"sample_rate", 48000}, {"bit_depth", 24}}),
        call("session.scene.add", {{"name", "01 Song A"}}), importAudio("e1", "bass", 0),
        call("track.rename", {{"track", 10}, {"name", "bass"}}), place(101, 10, 1001),
        importAudio("e1", "drums", 0), call("track.rename", {{"track", 11}, {"name", "drums"}}),
        place(101, 11, 1002), importAudio("e1", "click", 0),
        call("track.rename", {{"track", 12}, {"name", "click [IEM]"}}),
        call("track.output", {{"tracks", {12}}, {"output", "none"}}), place(101, 12, 1003),
        call("session.scene.add", {{"name", "02 Song B"}}),
        // The second song starts at its show frame and reuses the tracks of its roles.
        importAudio("e2", "bass", 48000, 10), place(102, 10, 1004), importAudio("e2", "guide", 48000),
        call("track.rename", {{"track", 13}, {"name", "guide [IEM]"}}),
        call("track.output", {{"tracks", {13}}, {"output", "none"}}), place(102, 13, 1005),
        importAudio("e2", "click", 48000, 12), place(102, 12, 1006)};
    for (auto& step : closing()) expected.push_back(step);
    EXPECT_EQ(fake.requests(work), expected);

    // arrangementSources counts the six clips, three per song. rolePorts holds the patch ports of
    // every role across both songs.
    const json description{{"arrangementSources", 6},
                           {"rolePorts", {{"drums", {1, 2}}, {"bass", {3}}, {"click", {9}}, {"guide", {10}}}},
                           {"sampleRate", 48000},
                           {"sessionScenes", 2},
                           {"showPackageID", fingerprint(package / "show.json")},
                           {"songConductorFiles", {"Songs/e1/tempo.mid", "Songs/e2/tempo.mid"}},
                           {"songEntries", {"e1", "e2"}}};
    EXPECT_EQ(json::parse(readFile(destination / "Import.json")), description);
    // The three tables must be copied unchanged from the package.
    for (const char* table : {"patch.csv", "cues.csv", "setlist.csv"})
        EXPECT_EQ(readFile(destination / table), readFile(package / table)) << table;
    // The fake's session.save wrote "{}\n" into the staging document, so this shows that document
    // reached the destination unchanged.
    EXPECT_EQ(readFile(destination / "Show.qloom"), "{}\n");
    EXPECT_TRUE(stagingFolders(work).empty());
    EXPECT_TRUE(processGone(fake.pid()));
}

TEST_F(DAWImport, OneSongImportsItsTempoAtZeroAndChecksTheClock) {
    // The inspect answer carries song B's clock, so the check after reopening passes.
    Recorder fake({{"tempo", songBTempo}, {"meter", songBMeter}});
    DAWBridge::importPackage(package, DAWBridge::ImportMode::entry("e2"), destination, fake.utility);

    // In entry mode the session takes the song's title. The song's tempo.mid is imported at 0, and
    // tracks 7 and 8 from the MIDI import's answer are deleted. Every clip starts at 0 rather than
    // at the show frame 48000, and track numbering starts again at 10.
    std::vector<json> expected{
        call("session.new", {{"name", "Song B"}, {"sample_rate", 48000}, {"bit_depth", 24}}),
        call("file.import_midi", {{"path", (package / "Songs/e2/tempo.mid").string()}, {"at", 0}}),
        call("track.delete", {{"tracks", {7, 8}}}),
        call("session.scene.add", {{"name", "01 Song B"}}),
        importAudio("e2", "bass", 0),
        call("track.rename", {{"track", 10}, {"name", "bass"}}),
        place(101, 10, 1001),
        importAudio("e2", "guide", 0),
        call("track.rename", {{"track", 11}, {"name", "guide [IEM]"}}),
        call("track.output", {{"tracks", {11}}, {"output", "none"}}),
        place(101, 11, 1002),
        importAudio("e2", "click", 0),
        call("track.rename", {{"track", 12}, {"name", "click [IEM]"}}),
        call("track.output", {{"tracks", {12}}, {"output", "none"}}),
        place(101, 12, 1003)};
    for (auto& step : closing()) expected.push_back(step);
    EXPECT_EQ(fake.requests(work), expected);

    const auto description = json::parse(readFile(destination / "Import.json"));
    EXPECT_EQ(description["songEntries"], json({"e2"}));
    EXPECT_EQ(description["songConductorFiles"], json({"Songs/e2/tempo.mid"}));
    EXPECT_EQ(description["sessionScenes"], 1);
    // Only song B's three clips are counted.
    EXPECT_EQ(description["arrangementSources"], 3);
}

TEST_F(DAWImport, AnEmptyTrackListFromTheMIDIImportDeletesNothing) {
    // The MIDI import answers with no tracks at all.
    Recorder fake({{"tempo", songBTempo},
                   {"meter", songBMeter},
                   {"answers", {{"file.import_midi", {{"tracks", json::array()}}}}}});
    DAWBridge::importPackage(package, DAWBridge::ImportMode::entry("e2"), destination, fake.utility);
    // value("command", "") gives "" for inspect_session entries, which have no command.
    for (const auto& request : fake.requests(work)) EXPECT_NE(request.value("command", ""), "track.delete");
}

// A show with a single song: there is no tempo import, and every clip starts at 0.
TEST(DAWImportOneSongShow, PlacesClipsAtZeroWithoutTempoImportOrClockCheck) {
    ScopedLanguage language("en");
    TempDir dir;
    ShowFixture show;
    show.addDefaultStems("songs/a");
    Velmora::exportShow(show.load(), dir / "pkg");
    // No tempo in the inspect answer: a clock check would fail on the event count.
    Recorder fake;
    DAWBridge::importPackage(dir / "pkg", DAWBridge::ImportMode::show(), dir / "daw", fake.utility);
    std::size_t audio = 0;
    // Canonical, so the staging regex matches the logged paths.
    for (const auto& request : fake.requests(fs::canonical(dir.path()))) {
        EXPECT_NE(request.value("command", ""), "file.import_midi");
        if (request.value("command", "") == "file.import_audio") {
            EXPECT_EQ(request["params"]["at"], 0);
            ++audio;
        }
        if (request.value("command", "") == "session.new") {
            EXPECT_EQ(request["params"]["name"], "Test Show");
        }
    }
    // One request per stem of the default song.
    EXPECT_EQ(audio, 3u);
    EXPECT_TRUE(fs::exists(dir / "daw" / "Import.json"));
}

TEST_F(DAWImport, ADAWThatLetsTheImportDownLeavesNothingBehind) {
    struct Case {
        const char* name;
        json config;
        std::optional<std::string> song;
        std::string message;
    };
    const json clock{{"tempo", songBTempo}, {"meter", songBMeter}};
    // Starts from song B's matching clock and overrides only the given keys, so each clock case
    // differs in one respect.
    auto with = [&](json change) {
        auto config = clock;
        config.update(change);
        return config;
    };
    const std::string reopening = "After reopening, the DAW project has different sources or tracks.";
    const std::vector<Case> cases{
        {"one source fewer", {{"missingSources", 1}}, std::nullopt, reopening},
        {"one track more", {{"extraTracks", 1}}, std::nullopt, reopening},
        {"DAW error text",
         {{"fail", {{"session.slot.place", "Slot is locked."}}}},
         std::nullopt,
         "Slot is locked."},
        {"no scene number",
         {{"answers", {{"session.scene.add", {{"scene", "1"}}}}}},
         std::nullopt,
         "The DAW did not create the scene."},
        {"no clip number",
         {{"answers", {{"file.import_audio", {{"imported", {{{"track", 10}}}}}}}}},
         std::nullopt,
         "The DAW did not import the bass track."},
        {"nothing imported",
         {{"answers", {{"file.import_audio", {{"imported", json::array()}}}}}},
         std::nullopt,
         "The DAW did not import the bass track."},
        {"tempo off by 0.0002 BPM",
         with({{"tempo", json::parse(R"([{"tick":0,"bpm":120.0},{"tick":480,"bpm":150.0002}])")}}), "e2",
         "The DAW tempo map differs after conversion."},
        {"meter changed", with({{"meter", json::parse(R"([{"tick":0,"numerator":4,"denominator":8}])")}}),
         "e2", "The DAW meter differs after conversion."},
        {"tempo events missing", with({{"tempo", json::array()}}), "e2",
         "The DAW has a different number of tempo or meter events."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder fake(c.config);
        // Clock cases import song e2 alone; the others import the whole show.
        const auto mode = c.song ? DAWBridge::ImportMode::entry(*c.song) : DAWBridge::ImportMode::show();
        // The message must be exactly the expected text, with nothing added.
        EXPECT_EQ(failure(fake, mode), c.message);
        // Every failure must leave no destination and no staging folder. It must also stop the
        // utility, which each of these cases does start.
        EXPECT_FALSE(fs::exists(destination));
        EXPECT_TRUE(stagingFolders(work).empty());
        ASSERT_TRUE(fake.started());
        EXPECT_TRUE(processGone(fake.pid()));
    }
}

TEST_F(DAWImport, RefusesBeforeStartingTheDAW) {
    struct Case {
        const char* name;
        std::optional<std::string> song;
        fs::path destination;
        std::string message;
    };
    fs::create_directory(work / "taken");
    // A dangling link still counts as an existing destination.
    fs::create_symlink(work / "nowhere", work / "dangling");
    const std::vector<Case> cases{
        {"unknown song", "e9", work / "new", "The song to edit was not found."},
        {"song id is a title", "Song A", work / "new", "The song to edit was not found."},
        {"existing folder", std::nullopt, work / "taken",
         "That DAW folder already exists. Choose a new name."},
        {"dangling link", std::nullopt, work / "dangling",
         "That DAW folder already exists. Choose a new name."},
        {"parent missing", std::nullopt, work / "missing" / "daw",
         "Could not create the folder \".oravi-daw-import-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder fake;
        const auto mode = c.song ? DAWBridge::ImportMode::entry(*c.song) : DAWBridge::ImportMode::show();
        std::string message = "(imported)";
        try {
            DAWBridge::importPackage(package, mode, c.destination, fake.utility);
        } catch (const std::exception& error) {
            message = error.what();
        }
        // StartsWith, because the message for the missing parent continues after the staging
        // folder's name prefix.
        EXPECT_THAT(message, testing::StartsWith(c.message));
        // Each refusal comes before the utility is run, so no pid file exists.
        EXPECT_FALSE(fake.started());
        EXPECT_TRUE(stagingFolders(work).empty());
        // The existing folder is left untouched.
        EXPECT_TRUE(fs::is_empty(work / "taken"));
    }
}

// A folder created by someone else just before the final rename must survive with only its own
// file, and the import must fail.
TEST_F(DAWImport, AFolderThatAppearsBeforeTheFinalRenameIsKept) {
    Recorder fake;
    auto calls = WriteCalls::system();
    const auto rename = calls.renameNoReplace;
    // Creates the destination only for the rename onto it, then calls the real renameNoReplace,
    // which finds the name taken.
    calls.renameNoReplace = [&](const char* from, const char* to) {
        if (fs::path(to) == destination) {
            fs::create_directory(destination);
            writeFile(destination / "theirs.txt", "someone else's");
        }
        return rename(from, to);
    };
    ScopedWriteCalls scoped(calls);
    EXPECT_EQ(failure(fake, DAWBridge::ImportMode::show()),
              "The DAW folder could not be finalized. Check the location or choose a new name.");
    EXPECT_EQ(readFile(destination / "theirs.txt"), "someone else's");
    // Exactly one entry, so nothing from the import was merged into that folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(destination), fs::directory_iterator()), 1);
    EXPECT_TRUE(stagingFolders(work).empty());
}

TEST(DAWImportMessages, FinalisationMessageInChinese) {
    ScopedLanguage language("zh");
    TempDir dir;
    const auto package = exportTwoSongPackage(dir);
    Recorder fake;
    auto calls = WriteCalls::system();
    // Every renameNoReplace fails with EEXIST and touches nothing on disk.
    calls.renameNoReplace = [](const char*, const char*) {
        errno = EEXIST;
        return -1;
    };
    ScopedWriteCalls scoped(calls);
    try {
        DAWBridge::importPackage(package, DAWBridge::ImportMode::show(), dir / "daw", fake.utility);
        ADD_FAILURE() << "imported";
    } catch (const ShowError& error) {
        // message() returns the finalization message in its Chinese text, as selected by
        // ScopedLanguage("zh").
        EXPECT_EQ(error.message(), "DAW工作資料夾沒有完成寫入，請確認位置或取新名稱。");
    }
}

// The clock check alone, on the DAW's side of the conversion (960 ticks per quarter).
TEST(DAWClockCheck, ComparesTicksAndTempoAfterConversion) {
    struct Case {
        const char* name;
        TempoMap map;
        json inspect;
        std::string failure;  // empty: passes
    };
    // Each map here gives a PPQ, tempo changes as tick and microseconds per quarter, and meters as
    // tick, numerator and denominator.
    const TempoMap at120{960, {{0, 500000}}, {{0, 4, 4}}};
    // At PPQ 480, tick 240 becomes 480 and tick 1920 becomes 3840 on the 960 scale.
    const TempoMap ppq480{480, {{0, 500000}, {240, 400000}}, {{0, 4, 4}, {1920, 3, 4}}};
    // At PPQ 1920, tick 1 is half a DAW tick. The cases below show that 0.5 rounds up to 1, and
    // that a DAW tick of 0 fails.
    const TempoMap halfTick{1920, {{0, 500000}, {1, 500000}}, {}};
    const auto daw = [](const char* tempo, const char* meter) {
        return json{{"tempo", json::parse(tempo)}, {"meter", json::parse(meter)}};
    };
    const std::string tempoDiffers = "The DAW tempo map differs after conversion.";
    const std::string meterDiffers = "The DAW meter differs after conversion.";
    const std::string countDiffers = "The DAW has a different number of tempo or meter events.";
    // The cases pin down these rules. The tolerance lies between 0.00005 and 0.0002 BPM. bpm must
    // be a number, and integral values are accepted. tick must be an integer, so 0.0 fails. Tempo
    // is checked before meter, so a case wrong in both reports tempo. An extra event, a missing
    // tempo member or a tempo that is not a list all give the count message.
    const std::vector<Case> cases{
        {"120.00005 BPM", at120,
         daw(R"([{"tick":0,"bpm":120.00005}])", R"([{"tick":0,"numerator":4,"denominator":4}])"), ""},
        {"120.0002 BPM", at120,
         daw(R"([{"tick":0,"bpm":120.0002}])", R"([{"tick":0,"numerator":4,"denominator":4}])"),
         tempoDiffers},
        {"integral bpm", at120,
         daw(R"([{"tick":0,"bpm":120}])", R"([{"tick":0,"numerator":4,"denominator":4}])"), ""},
        {"bpm missing", at120, daw(R"([{"tick":0}])", R"([{"tick":0,"numerator":4,"denominator":4}])"),
         tempoDiffers},
        {"bpm as text", at120,
         daw(R"([{"tick":0,"bpm":"120"}])", R"([{"tick":0,"numerator":4,"denominator":4}])"), tempoDiffers},
        {"tick not integral", at120,
         daw(R"([{"tick":0.0,"bpm":120}])", R"([{"tick":0,"numerator":4,"denominator":4}])"), tempoDiffers},
        {"PPQ 480 tick 240 is 480", ppq480,
         daw(R"([{"tick":0,"bpm":120},{"tick":480,"bpm":150}])",
             R"([{"tick":0,"numerator":4,"denominator":4},{"tick":3840,"numerator":3,"denominator":4}])"),
         ""},
        {"PPQ 480 tick 240 left at 240", ppq480,
         daw(R"([{"tick":0,"bpm":120},{"tick":240,"bpm":150}])",
             R"([{"tick":0,"numerator":4,"denominator":4},{"tick":3840,"numerator":3,"denominator":4}])"),
         tempoDiffers},
        {"meter tick unconverted", ppq480,
         daw(R"([{"tick":0,"bpm":120},{"tick":480,"bpm":150}])",
             R"([{"tick":0,"numerator":4,"denominator":4},{"tick":1920,"numerator":3,"denominator":4}])"),
         meterDiffers},
        {"tempo reported before meter", ppq480,
         daw(R"([{"tick":0,"bpm":120},{"tick":480,"bpm":151}])",
             R"([{"tick":0,"numerator":4,"denominator":8},{"tick":3840,"numerator":3,"denominator":4}])"),
         tempoDiffers},
        {"half a tick rounds up", halfTick, daw(R"([{"tick":0,"bpm":120},{"tick":1,"bpm":120}])", "[]"), ""},
        {"half a tick rounded down", halfTick, daw(R"([{"tick":0,"bpm":120},{"tick":0,"bpm":120}])", "[]"),
         tempoDiffers},
        {"extra meter", at120,
         daw(R"([{"tick":0,"bpm":120}])",
             R"([{"tick":0,"numerator":4,"denominator":4},{"tick":0,"numerator":4,"denominator":4}])"),
         countDiffers},
        {"no tempo member", at120,
         json{{"meter", json::parse(R"([{"tick":0,"numerator":4,"denominator":4}])")}}, countDiffers},
        {"tempo not a list", at120,
         json{{"tempo", {{"tick", 0}}},
              {"meter", json::parse(R"([{"tick":0,"numerator":4,"denominator":4}])")}},
         countDiffers},
    };
    ScopedLanguage language("en");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string failure;
        try {
            // A passing check throws nothing, so failure stays empty.
            DAWBridge::verifyClock(c.inspect, c.map);
        } catch (const ShowError& error) {
            failure = error.message();
        }
        EXPECT_EQ(failure, c.failure);
    }
}

}  // namespace
}  // namespace oravi::test
