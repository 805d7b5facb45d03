/*
 * Tests TempoMap::validate and the JSON form of a TempoMap. validate throws a ShowError with one
 * of five fixed messages. The message belongs to the first rule broken, checked in this order: ppq
 * range, start at tick 0, tempo range, meter range, ordering. validate never changes the map.
 * tempoJSON writes keys sorted with two-space indents, and decoding through nlohmann::json
 * rebuilds a map without validating it but rejects wrong shapes and types with the library's own
 * exceptions.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/Messages.h"
#include "tempo/TempoMap.h"

namespace oravi {
namespace {

// Messages are compared whole, so any change to the texts validate reports must be made here too.
const std::string ppqRange = "MIDI PPQ須在1至32767。";
const std::string startAtZero = "速度與拍號都須從tick 0開始。";
const std::string tempoRange = "MIDI速度超出可表示範圍。";
const std::string meterRange = "拍號超出支援範圍，或PPQ無法精確表示該拍號。";
const std::string ordering = "速度或拍號事件須照tick排序，每種事件在單一tick只能出現一次。";

// Every table case starts from this valid map and changes it.
TempoMap plainMap() { return TempoMap{480, {{0, 500000}}, {{0, 4, 4}}}; }

struct ValidateCase {
    const char* name;
    std::function<void(TempoMap&)> change;
    std::string message;  // empty: the map passes
};

std::ostream& operator<<(std::ostream& out, const ValidateCase& c) { return out << c.name; }

class ValidateTable : public ::testing::TestWithParam<ValidateCase> {};

TEST_P(ValidateTable, ReportsTheFirstBrokenRule) {
    TempoMap map = plainMap();
    GetParam().change(map);
    // The snapshot is taken after the change, so only validate's own effect on the map is checked.
    const TempoMap before = map;
    if (GetParam().message.empty()) {
        EXPECT_NO_THROW(map.validate());
    } else {
        try {
            map.validate();
            // Reached only when validate returned normally; an exception of any other type escapes
            // and fails the test.
            ADD_FAILURE() << "expected: " << GetParam().message;
        } catch (const ShowError& error) {
            EXPECT_EQ(error.message(), GetParam().message);
        }
    }
    EXPECT_EQ(map, before);  // never repaired
}

INSTANTIATE_TEST_SUITE_P(
    TempoMap, ValidateTable,
    ::testing::Values(
        ValidateCase{"plain", [](TempoMap&) {}, ""},
        ValidateCase{"ppq0", [](TempoMap& m) { m.ppq = 0; }, ppqRange},
        ValidateCase{"ppq32768", [](TempoMap& m) { m.ppq = 32768; }, ppqRange},
        ValidateCase{"ppq1", [](TempoMap& m) { m.ppq = 1; }, ""},
        ValidateCase{"ppq32767", [](TempoMap& m) { m.ppq = 32767; }, ""},
        ValidateCase{"noTempo", [](TempoMap& m) { m.tempos.clear(); }, startAtZero},
        ValidateCase{"noMeter", [](TempoMap& m) { m.meters.clear(); }, startAtZero},
        ValidateCase{"firstTempoAtTick1", [](TempoMap& m) { m.tempos[0].tick = 1; }, startAtZero},
        ValidateCase{"firstMeterAtTick1", [](TempoMap& m) { m.meters[0].tick = 1; }, startAtZero},
        ValidateCase{"tempo0", [](TempoMap& m) { m.tempos.push_back({960, 0}); }, tempoRange},
        ValidateCase{"tempo16777216", [](TempoMap& m) { m.tempos[0].microsecondsPerQuarter = 0x1000000; },
                     tempoRange},
        ValidateCase{"tempo16777215", [](TempoMap& m) { m.tempos[0].microsecondsPerQuarter = 0xFFFFFF; }, ""},
        ValidateCase{"sevenEightAtPpq1", [](TempoMap& m) { m.ppq = 1; m.meters[0] = {0, 7, 8}; }, meterRange},
        ValidateCase{"sevenEightAtPpq2", [](TempoMap& m) { m.ppq = 2; m.meters[0] = {0, 7, 8}; }, ""},
        ValidateCase{"threeSixteenAtPpq2", [](TempoMap& m) { m.ppq = 2; m.meters[0] = {0, 3, 16}; }, meterRange},
        ValidateCase{"threeSixteenAtPpq4", [](TempoMap& m) { m.ppq = 4; m.meters[0] = {0, 3, 16}; }, ""},
        ValidateCase{"fiveSixtyFourthAtPpq8", [](TempoMap& m) { m.ppq = 8; m.meters[0] = {0, 5, 64}; },
                     meterRange},
        ValidateCase{"fiveSixtyFourthAtPpq16", [](TempoMap& m) { m.ppq = 16; m.meters[0] = {0, 5, 64}; }, ""},
        ValidateCase{"denominator3", [](TempoMap& m) { m.meters[0].denominator = 3; }, meterRange},
        ValidateCase{"denominator128", [](TempoMap& m) { m.meters[0].denominator = 128; }, meterRange},
        ValidateCase{"denominator0", [](TempoMap& m) { m.meters[0].denominator = 0; }, meterRange},
        ValidateCase{"numerator0", [](TempoMap& m) { m.meters[0].numerator = 0; }, meterRange},
        ValidateCase{"numerator256", [](TempoMap& m) { m.meters[0].numerator = 256; }, meterRange},
        ValidateCase{"numerator255", [](TempoMap& m) { m.meters[0].numerator = 255; }, ""},
        ValidateCase{"laterMeterBroken", [](TempoMap& m) { m.meters.push_back({1920, 4, 3}); }, meterRange},
        ValidateCase{"twoTemposAtOneTick",
                     [](TempoMap& m) { m.tempos.push_back({960, 400000}); m.tempos.push_back({960, 400000}); },
                     ordering},
        ValidateCase{"twoMetersAtOneTick",
                     [](TempoMap& m) { m.meters.push_back({960, 3, 4}); m.meters.push_back({960, 3, 4}); },
                     ordering},
        ValidateCase{"tempoAndMeterShareATick",
                     [](TempoMap& m) { m.tempos.push_back({960, 400000}); m.meters.push_back({960, 3, 4}); }, ""},
        ValidateCase{"descendingTempos",
                     [](TempoMap& m) { m.tempos.push_back({960, 400000}); m.tempos.push_back({480, 400000}); },
                     ordering},
        ValidateCase{"tempoBeyondTickRange", [](TempoMap& m) { m.tempos.push_back({0x10000000, 400000}); },
                     ordering},
        ValidateCase{"meterAtLastTick", [](TempoMap& m) { m.meters.push_back({0x0FFFFFFF, 3, 4}); }, ""},
        ValidateCase{"meterBeyondTickRange", [](TempoMap& m) { m.meters.push_back({0x10000000, 3, 4}); },
                     ordering},
        // Several broken rules: the earliest in the rule order wins.
        ValidateCase{"ppqAndStart", [](TempoMap& m) { m.ppq = 0; m.meters.clear(); }, ppqRange},
        ValidateCase{"tempoAndMeter", [](TempoMap& m) { m.tempos[0].microsecondsPerQuarter = 0; m.meters[0].numerator = 0; },
                     tempoRange},
        ValidateCase{"meterAndOrder",
                     [](TempoMap& m) { m.tempos.push_back({0, 400000}); m.meters[0].denominator = 3; },
                     meterRange}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TempoJSON, WritesSortedKeysThroughTheSharedWriter) {
    const TempoMap map{480, {{0, 500000}, {960, 250000}}, {{0, 4, 4}}};
    // Keys come out alphabetically, so meters precede ppq and tempos, and each event's tick comes
    // last.
    EXPECT_EQ(tempoJSON(map),
              "{\n"
              "  \"meters\": [\n"
              "    {\n"
              "      \"denominator\": 4,\n"
              "      \"numerator\": 4,\n"
              "      \"tick\": 0\n"
              "    }\n"
              "  ],\n"
              "  \"ppq\": 480,\n"
              "  \"tempos\": [\n"
              "    {\n"
              "      \"microsecondsPerQuarter\": 500000,\n"
              "      \"tick\": 0\n"
              "    },\n"
              "    {\n"
              "      \"microsecondsPerQuarter\": 250000,\n"
              "      \"tick\": 960\n"
              "    }\n"
              "  ]\n"
              "}");
    // The written text parses back to an equal map.
    EXPECT_EQ(nlohmann::json::parse(tempoJSON(map)).get<TempoMap>(), map);
}

TEST(TempoJSON, DecodingDoesNotValidate) {
    // ppq 0 and empty lists would fail validate but decode without complaint.
    const auto map = nlohmann::json::parse(R"({"ppq": 0, "tempos": [], "meters": []})").get<TempoMap>();
    EXPECT_EQ(map, (TempoMap{0, {}, {}}));
}

class TempoJSONRefused : public ::testing::TestWithParam<const char*> {};

TEST_P(TempoJSONRefused, WithTheJSONLibrarysError) {
    // Missing keys, fractions, booleans, strings, null, an object in place of a list, one past the
    // largest signed 64-bit integer, and a top-level array each throw.
    EXPECT_THROW(nlohmann::json::parse(GetParam()).get<TempoMap>(), nlohmann::json::exception) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(
    TempoJSON, TempoJSONRefused,
    ::testing::Values(
        R"({"tempos": [], "meters": []})", R"({"ppq": 480, "meters": []})",
        R"({"ppq": 480.0, "tempos": [], "meters": []})", R"({"ppq": true, "tempos": [], "meters": []})",
        R"({"ppq": "480", "tempos": [], "meters": []})", R"({"ppq": 480, "tempos": {}, "meters": []})",
        R"({"ppq": 480, "tempos": [{"tick": 0}], "meters": []})",
        R"({"ppq": 480, "tempos": [{"tick": 0.5, "microsecondsPerQuarter": 500000}], "meters": []})",
        R"({"ppq": 480, "tempos": [], "meters": [{"tick": 0, "numerator": 4}]})",
        R"({"ppq": 480, "tempos": [], "meters": [{"tick": 0, "numerator": 4, "denominator": null}]})",
        R"({"ppq": 9223372036854775808, "tempos": [], "meters": []})", R"([480])"));

}  // namespace
}  // namespace oravi
