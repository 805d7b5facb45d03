/*
 * Checks how the show worksheet JSON is read and written. decodeShowProject reads optional fields,
 * treats null as absent, and refuses documents of the wrong shape with the JSON library's
 * exception. Encoding drops unknown keys and stays stable across round trips. The writer's layout
 * and the destination names and labels are checked as well. Each test edits the one small valid
 * worksheet that minimalWorksheet builds.
 */
#include <gtest/gtest.h>

#include "base/JSONText.h"
#include "model/ShowProject.h"
#include "support/Environment.h"

namespace oravi {
namespace {

using nlohmann::json;

// The smallest worksheet these tests decode: one IEM click output, one song with one revision and
// no cues, and one setlist entry, with every optional revision field left out.
json minimalWorksheet() {
    return json::parse(R"({
      "schema": 1, "title": "Show", "sampleRate": 48000, "timecodeFPS": 25,
      "patch": [{"role": "click", "destination": "IEM", "ports": [9]}],
      "songs": [{"id": "a", "title": "A", "revisions": [
        {"id": "v1", "title": "One", "folder": "songs/a", "cues": []}]}],
      "setlist": [{"id": "e1", "song": "a", "revision": "v1", "overlapFrames": 0, "timecodeStartFrame": 0}]
    })");
}

// Dumps the document to text and decodes its bytes, so each test takes the same path as reading a
// file.
ShowProject decoded(const json& document) {
    const auto text = document.dump();
    return decodeShowProject(std::vector<std::uint8_t>(text.begin(), text.end()));
}

// Returns a reference, so edits change the document in place.
json& firstRevision(json& document) { return document["songs"][0]["revisions"][0]; }

TEST(ShowProjectJSON, OptionalFieldsAreReadAndNullMeansAbsent) {
    auto document = minimalWorksheet();
    auto& revision = firstRevision(document);
    revision["commonStart"] = true;
    // The largest unsigned 64-bit value must come through decoding unchanged.
    revision["bwfOrigin"] = 18446744073709551615ULL;
    revision["lengthFrames"] = 480000;
    // null must read as absent, the same as a missing key.
    revision["midiFile"] = nullptr;
    // An empty stem object decodes to a default Placement.
    revision["stems"] = {{"kick.wav", {{"role", "drums"}, {"frames", 12}}}, {"pad.wav", json::object()}};
    revision["tempo"] = {{"ppq", 960},
                         {"tempos", {{{"tick", 0}, {"microsecondsPerQuarter", 500000}}}},
                         {"meters", {{{"tick", 0}, {"numerator", 4}, {"denominator", 4}}}}};
    revision["cues"] = {{{"tick", 0}, {"name", "Intro"}}};
    const auto project = decoded(document);
    const auto& read = project.songs[0].revisions[0];
    EXPECT_EQ(read.commonStart, true);
    EXPECT_EQ(read.bwfOrigin, 18446744073709551615ULL);
    EXPECT_EQ(read.lengthFrames, 480000);
    EXPECT_FALSE(read.midiFile.has_value());
    ASSERT_TRUE(read.stems.has_value());
    EXPECT_EQ(read.stems->at("kick.wav").role, "drums");
    EXPECT_EQ(read.stems->at("kick.wav").frames, 12);
    EXPECT_EQ(read.stems->at("pad.wav"), ShowProject::Placement{});
    ASSERT_TRUE(read.tempo.has_value());
    EXPECT_EQ(read.tempo->ppq, 960);
    EXPECT_EQ(read.cues, (std::vector<ShowProject::Cue>{{0, "Intro"}}));
    EXPECT_EQ(project.patch[0].destination, ShowProject::Destination::iem);
}

// One malformed document: a test name and an edit applied to the valid worksheet.
struct BadDocument {
    const char* name;
    void (*edit)(json&);
};

class RejectedWorksheet : public ::testing::TestWithParam<BadDocument> {};

// Decoding must throw a json::exception for each edit.
TEST_P(RejectedWorksheet, FailsWithTheJSONLibrarysError) {
    auto document = minimalWorksheet();
    GetParam().edit(document);
    EXPECT_THROW(decoded(document), json::exception);
}

// Covers a missing required key, a destination in the wrong case, and numbers of the wrong kind
// even when integral, such as 48000.0. It also covers a bool where an integer belongs, 2^63, which
// does not fit a signed 64-bit field, a negative or fractional bwfOrigin, null for a required
// field, a string for a bool, a tempo without meters, and a root that is not an object.
INSTANTIATE_TEST_SUITE_P(
    Cases, RejectedWorksheet,
    ::testing::Values(
        BadDocument{"MissingCues", [](json& d) { firstRevision(d).erase("cues"); }},
        BadDocument{"LowerCaseDestination", [](json& d) { d["patch"][0]["destination"] = "iem"; }},
        BadDocument{"FloatSampleRate", [](json& d) { d["sampleRate"] = 48000.0; }},
        BadDocument{"BoolSchema", [](json& d) { d["schema"] = true; }},
        BadDocument{"StringPort", [](json& d) { d["patch"][0]["ports"][0] = "9"; }},
        BadDocument{"IntegerTooLarge",
                    [](json& d) { d["setlist"][0]["overlapFrames"] = 9223372036854775808ULL; }},
        BadDocument{"NegativeBWFOrigin", [](json& d) { firstRevision(d)["bwfOrigin"] = -1; }},
        BadDocument{"FloatBWFOrigin", [](json& d) { firstRevision(d)["bwfOrigin"] = 1.5; }},
        BadDocument{"NullRequiredTitle", [](json& d) { d["title"] = nullptr; }},
        BadDocument{"StringCommonStart", [](json& d) { firstRevision(d)["commonStart"] = "yes"; }},
        BadDocument{"TempoMissingMeters",
                    [](json& d) {
                        firstRevision(d)["tempo"] = {{"ppq", 960}, {"tempos", json::array()}};
                    }},
        BadDocument{"RootIsArray", [](json& d) { d = json::array(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShowProjectJSON, RoundTripKeepsContentDropsUnknownKeysAndKeepsEmptyStems) {
    auto document = minimalWorksheet();
    document["comment"] = "ignored";
    firstRevision(document)["note"] = {{"nested", 1}};
    // An empty stems object is kept and written back as {}, not dropped.
    firstRevision(document)["stems"] = json::object();
    document["songs"][0]["revisions"].push_back({{"id", "v2"},
                                                 {"title", "Two"},
                                                 {"folder", "songs/a2"},
                                                 {"cues", json::array()},
                                                 {"midiFile", "t.mid"}});
    const auto project = decoded(document);
    const auto written = oravi::json(nlohmann::json(project));
    const auto again = json::parse(written);
    EXPECT_FALSE(again.contains("comment"));
    EXPECT_FALSE(again["songs"][0]["revisions"][0].contains("note"));
    EXPECT_EQ(again["songs"][0]["revisions"][0]["stems"], json::object());
    // A revision without stems writes no stems key.
    EXPECT_FALSE(again["songs"][0]["revisions"][1].contains("stems"));
    EXPECT_FALSE(again["songs"][0]["revisions"][1].contains("commonStart")) << "absent fields write no null";
    EXPECT_EQ(again["songs"][0]["revisions"][1]["cues"], json::array());
    // Decoding the written text and writing it again gives identical text.
    EXPECT_EQ(oravi::json(nlohmann::json(decoded(again))), written);
    // The written document equals the input without its unknown keys, with the second revision
    // taken as written.
    auto expected = minimalWorksheet();
    firstRevision(expected)["stems"] = json::object();
    expected["songs"][0]["revisions"].push_back(again["songs"][0]["revisions"][1]);
    EXPECT_EQ(again, expected);
}

TEST(JSONWriter, PrettySortedSlashesUnescapedNoFinalLineBreak) {
    const auto text = oravi::json(nlohmann::json(decoded(minimalWorksheet())));
    // The forward slash in the folder is written as is, not escaped.
    EXPECT_NE(text.find("\"folder\": \"songs/a\""), std::string::npos);
    EXPECT_NE(text.back(), '\n');
    // Each top-level key sits after a line break and two spaces, and their positions must rise in
    // key order.
    std::vector<std::size_t> positions;
    for (const char* key : {"\"patch\"", "\"sampleRate\"", "\"schema\"", "\"setlist\"", "\"songs\"",
                            "\"timecodeFPS\"", "\"title\""})
        positions.push_back(text.find(std::string("\n  ") + key));
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    // is_sorted alone would pass with missing keys at the end, since npos is the largest value, so
    // no key may be missing.
    EXPECT_EQ(std::count(positions.begin(), positions.end(), std::string::npos), 0);
    // Non-ASCII text is written as UTF-8 characters, not as escapes.
    EXPECT_EQ(oravi::json(nlohmann::json{{"name", "主唱 Lead"}}), "{\n  \"name\": \"主唱 Lead\"\n}");
}

TEST(Destination, RawValuesAndLabels) {
    // "CONTROL" is accepted, while the mixed-case "Foh" is refused.
    EXPECT_EQ(destinationFromRaw("CONTROL"), ShowProject::Destination::control);
    EXPECT_FALSE(destinationFromRaw("Foh").has_value());
    // Control's label follows the language, while FOH keeps its English label under Chinese.
    test::ScopedLanguage zh("zh");
    EXPECT_EQ(label(ShowProject::Destination::control), "控制");
    EXPECT_EQ(label(ShowProject::Destination::foh), "FOH");
    test::ScopedLanguage en("en");
    EXPECT_EQ(label(ShowProject::Destination::control), "Control");
    EXPECT_EQ(label(ShowProject::Destination::iem), "IEM");
}

}  // namespace
}  // namespace oravi
