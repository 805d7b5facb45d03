// Our DAW utility stand-in, driven through the real client: it keeps a real project, checks what
// it is given, and reports the tempo of an imported MIDI file at 960 ticks per quarter.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/Messages.h"
#include "daw/DAWClient.h"
#include "support/Environment.h"
#include "support/TempDir.h"
#include "support/WAVBuilder.h"
#include "tempo/TempoMap.h"

namespace oravi::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Each test starts its own DAWClient on this program, so no session state carries over between
// tests.
const fs::path standIn = fs::path(VELMORA_BUNDLE_DIR) / "Contents" / "Helpers" / "quaverloom-cli";

class QuaverloomStandIn : public testing::Test {
protected:
    ScopedLanguage language{"en"};
    TempDir dir;

    // Writes 4800 frames of silence (100 ms at 48000 Hz) as 16-bit PCM at the given rate and
    // channel count.
    fs::path wav(const std::string& name, std::uint32_t rate = 48000, std::uint16_t channels = 1) const {
        writeFile(dir / name, wavFile(pcmFormat(channels, rate, 16), 4800, std::nullopt,
                                      [](std::uint64_t, std::uint16_t) { return 0.0; }));
        return dir / name;
    }
    // The DAW's own error text for the last of `steps`, each run after the one before succeeded.
    std::string lastError(DAWClient& client, const std::vector<std::pair<std::string, json>>& steps) const {
        // Steps run in order and the first failure ends the loop. A failure in the last step
        // returns the bare message. An earlier failure gets a "step i: " prefix, so the StartsWith
        // match fails and names the broken step: "unknown output" failing at its import would give
        // "step 1: …".
        for (std::size_t i = 0; i < steps.size(); ++i) {
            try {
                // Only ShowError is caught here; any other exception escapes and fails the test.
                client.execute(steps[i].first, steps[i].second);
            } catch (const ShowError& error) {
                return i + 1 == steps.size() ? error.message()
                                             : "step " + std::to_string(i) + ": " + error.message();
            }
        }
        // This text never starts with an expected error, so a case whose steps all succeed fails.
        return "(no error)";
    }
};

TEST_F(QuaverloomStandIn, ChecksWhatItIsGiven) {
    const auto mono = wav("mono.wav");
    const auto slow = wav("slow.wav", 44100);
    // Truncated JSON makes session.open fail to parse. The expected text stops at the colon
    // because the parser's own detail follows it.
    writeFile(dir / "broken.qloom", "{\"name\":");
    const json session{{"name", "S"}, {"sample_rate", 48000}, {"bit_depth", 24}};
    const json importMono{{"path", mono.string()}, {"at", 0}};
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, json>> steps;
        std::string error;
    };
    // In "clip on another track", two imports without "track" create tracks 1 and 2, so clip 1
    // lies on track 1 and cannot be placed on track 2.
    const std::vector<Case> cases{
        {"no session",
         {{"session.scene.add", {{"name", "x"}}}},
         "No session is open: start one with session.new or session.open."},
        {"missing file",
         {{"session.new", session},
          {"file.import_audio", {{"path", (dir / "none.wav").string()}, {"at", 0}}}},
         "There is no file at \"" + (dir / "none.wav").string() + "\"."},
        {"relative path",
         {{"session.new", session}, {"file.import_audio", {{"path", "mono.wav"}, {"at", 0}}}},
         "The path \"mono.wav\" is not absolute."},
        {"other sample rate",
         {{"session.new", session}, {"file.import_audio", {{"path", slow.string()}, {"at", 0}}}},
         "\"" + slow.string() + "\" runs at 44100 Hz; the session runs at 48000 Hz."},
        {"unknown track",
         {{"session.new", session},
          {"file.import_audio", {{"path", mono.string()}, {"at", 0}, {"track", 9}}}},
         "Track 9 does not exist."},
        {"rename unknown track",
         {{"session.new", session}, {"track.rename", {{"track", 1}, {"name", "a"}}}},
         "Track 1 does not exist."},
        {"unknown output",
         {{"session.new", session},
          {"file.import_audio", importMono},
          {"track.output", {{"tracks", {1}}, {"output", "aux"}}}},
         "The output \"aux\" does not exist (main or none)."},
        {"unknown scene",
         {{"session.new", session},
          {"file.import_audio", importMono},
          {"session.slot.place", {{"scene", 5}, {"track", 1}, {"from_clip", 1}}}},
         "Scene 5 does not exist."},
        {"clip on another track",
         {{"session.new", session},
          {"session.scene.add", {{"name", "01 A"}}},
          {"file.import_audio", importMono},
          {"file.import_audio", importMono},
          {"session.slot.place", {{"scene", 1}, {"track", 2}, {"from_clip", 1}}}},
         "Clip 1 is not on track 2."},
        {"at as text",
         {{"session.new", session}, {"file.import_audio", {{"path", mono.string()}, {"at", "0"}}}},
         "The parameter \"at\" must be an integer."},
        {"save into a missing folder",
         {{"session.new", session}, {"session.save", {{"path", (dir / "no/Show.qloom").string()}}}},
         "The folder \"" + (dir / "no").string() + "\" does not exist."},
        {"open a broken file",
         {{"session.open", {{"path", (dir / "broken.qloom").string()}}}},
         "\"" + (dir / "broken.qloom").string() + "\" is not a project file: "},
        {"unknown command", {{"session.delete", json::object()}}, "Unknown command \"session.delete\"."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh client per case means no session is open unless the case opens one, which "no
        // session" relies on.
        DAWClient client(standIn);
        EXPECT_THAT(lastError(client, c.steps), testing::StartsWith(c.error));
    }
}

TEST_F(QuaverloomStandIn, ReportsAnImportedTempoMapAt960TicksPerQuarter) {
    // At 480 ticks per quarter: 500000 µs is 120 bpm at tick 0, 400000 is 150 bpm at 240, and
    // 600000 is 100 bpm from 1001. The meter is 4/4, then 7/8 at 1920.
    const TempoMap map{480, {{0, 500000}, {240, 400000}, {1001, 600000}}, {{0, 4, 4}, {1920, 7, 8}}};
    writeFile(dir / "tempo.mid", map.smf(4000));
    DAWClient client(standIn);
    client.execute("session.new", {{"name", "S"}, {"sample_rate", 48000}, {"bit_depth", 24}});
    const auto imported =
        client.execute("file.import_midi", {{"path", (dir / "tempo.mid").string()}, {"at", 0}});
    ASSERT_TRUE(imported["tracks"].is_array());
    // Deleting the imported tracks shows the tempo and meter stay with the session rather than
    // with a track.
    client.execute("track.delete", {{"tracks", imported["tracks"]}});

    // Every tick doubles when rescaled from 480 to 960: 240 becomes 480 and the 7/8 meter moves
    // from 1920 to 3840.
    const auto inspect = client.tool("inspect_session", {{"detail", "full"}});
    // 1001 × 2 = 2002; 60000000 / 600000 = 100.
    EXPECT_EQ(inspect["tempo"],
              json::parse(R"([{"tick":0,"bpm":120.0},{"tick":480,"bpm":150.0},{"tick":2002,"bpm":100.0}])"));
    EXPECT_EQ(
        inspect["meter"],
        json::parse(
            R"([{"tick":0,"numerator":4,"denominator":4},{"tick":3840,"numerator":7,"denominator":8}])"));
    EXPECT_EQ(inspect["tracks"], json::array()) << "the MIDI track was deleted";
    EXPECT_EQ(inspect["sources"], json::array());
}

// Builds a session through the client, saves it, reopens it in a second client and expects an
// identical full inspection.
TEST_F(QuaverloomStandIn, SavesAProjectThatOpensAsItWas) {
    const auto bass = wav("bass.wav");
    const auto click = wav("click.wav", 48000, 2);
    DAWClient client(standIn);
    client.execute("session.new", {{"name", "Show"}, {"sample_rate", 48000}, {"bit_depth", 24}});
    const auto first = client.execute("session.scene.add", {{"name", "01 A"}})["scene"];
    const auto second = client.execute("session.scene.add", {{"name", "02 B"}})["scene"];
    const auto a = client.execute("file.import_audio", {{"path", bass.string()}, {"at", 0}})["imported"][0];
    // Importing into a's track at 4800 adds a second clip on the same track rather than a new
    // track.
    const auto b = client.execute(
        "file.import_audio", {{"path", bass.string()}, {"at", 4800}, {"track", a["track"]}})["imported"][0];
    const auto c =
        client.execute("file.import_audio", {{"path", click.string()}, {"at", 4800}})["imported"][0];
    EXPECT_EQ(a["track"], b["track"]);
    EXPECT_NE(a["clip"], b["clip"]);
    client.execute("track.rename", {{"track", c["track"]}, {"name", "click [IEM]"}});
    // The click track gets no output, which the reopened project must keep.
    client.execute("track.output", {{"tracks", {c["track"]}}, {"output", "none"}});
    client.execute("session.slot.place", {{"scene", first}, {"track", a["track"]}, {"from_clip", a["clip"]}});
    client.execute("session.slot.place",
                   {{"scene", second}, {"track", b["track"]}, {"from_clip", b["clip"]}});
    client.execute("session.slot.place",
                   {{"scene", second}, {"track", c["track"]}, {"from_clip", c["clip"]}});
    client.execute("session.launch_quantize", {{"value", "none"}});
    client.execute("session.save", {{"path", (dir / "Show.qloom").string()}});
    const auto before = client.tool("inspect_session", {{"detail", "full"}});

    // A fresh utility knows only what the file holds.
    DAWClient reopened(standIn);
    // A new process has no memory of the first, so everything compared here had to come from the
    // saved file.
    reopened.execute("session.open", {{"path", (dir / "Show.qloom").string()}});
    const auto after = reopened.tool("inspect_session", {{"detail", "full"}});
    EXPECT_EQ(after, before);
    // bass.wav is imported twice and click.wav once, which gives two sources.
    EXPECT_EQ(after["sources"].size(), 2u) << "one source per file, however often it is placed";
    // Track 1 takes its name from bass.wav, while track 2 keeps the name set by track.rename.
    EXPECT_EQ(after["tracks"], json::parse(R"([{"id":1,"kind":"audio","name":"bass","output":"main"},
        {"id":2,"kind":"audio","name":"click [IEM]","output":"none"}])"));
    // Clip ids follow import order (a = 1, b = 2, c = 3), so scene "02 B" holds clips 2 and 3.
    EXPECT_EQ(after["scenes"][1],
              json::parse(R"({"id":2,"name":"02 B","slots":[{"track":1,"clip":2},{"track":2,"clip":3}]})"));
    // clips[1] is b, placed at frame 4800.
    EXPECT_EQ(after["clips"][1]["at"], 4800);
    EXPECT_EQ(after["launch_quantize"], "none");
}

}  // namespace
}  // namespace oravi::test
