/*
 * Tests RevisionScan::differences and RevisionScan::comparableFrames. stem and scan build a
 * RevisionScan with a fixed length, two cues and a single-tempo 4/4 map, so each case changes only
 * the part it is about. differences is called on the receiver ("mine") with the argument
 * ("other"). It returns one line per role whose stems differ, in ascending role order and marked
 * "+", "−", "~" or "?", followed by tempo/meter, song length and cue lines; each case is checked
 * in both zh and en. comparableFrames yields a length only when one can be trusted: a valid
 * requested length, or the song frames when every stem's start is known.
 */
#include <gtest/gtest.h>

#include "inspect/RevisionScan.h"
#include "support/Environment.h"

namespace oravi {
namespace {

// sourceName is built from role before role is moved into the stem; swapping these two lines would
// name the file from a moved-from string.
Stem stem(std::string role, std::optional<std::string> sha, std::optional<std::int64_t> start,
          std::int64_t frames = 480000) {
    Stem s;
    s.sourceName = role + ".wav";
    s.role = std::move(role);
    s.sha256 = std::move(sha);
    s.startFrame = start;
    s.frames = frames;
    return s;
}

// Both sides of a comparison come from this builder, so every field a case does not touch is equal
// on both sides and produces no line.
RevisionScan scan(std::vector<Stem> stems) {
    RevisionScan s;
    s.revision.id = "r";
    s.revision.lengthFrames = 480000;
    s.revision.cues = {{0, "Intro"}, {960, "Verse"}};
    s.stems = std::move(stems);
    // ppq 960, one tempo of 500000 µs per quarter (120 bpm) at tick 0, and one 4/4 meter at tick
    // 0.
    s.tempo = TempoMap{960, {{0, 500000}}, {{0, 4, 4}}};
    s.songFrames = 480000;
    return s;
}

using Lines = std::vector<std::string>;

// zh and en hold the exact lines expected in each language; empty means no difference.
struct StemCase {
    std::string label;
    std::vector<Stem> other;  // the argument
    std::vector<Stem> mine;   // the receiver
    Lines zh;
    Lines en;
};

// Names each parameter by its label in gtest output.
void PrintTo(const StemCase& c, std::ostream* out) { *out << c.label; }

class Differences : public ::testing::TestWithParam<StemCase> {};

// The same scans are compared under both languages, so only the wording may differ, never which
// lines appear.
TEST_P(Differences, StemLinesInRoleOrderInBothLanguages) {
    const auto& c = GetParam();
    const auto mine = scan(c.mine);
    const auto other = scan(c.other);
    {
        test::ScopedLanguage zh("zh");
        EXPECT_EQ(mine.differences(other), c.zh);
    }
    test::ScopedLanguage en("en");
    EXPECT_EQ(mine.differences(other), c.en);
}

// Fingerprint "aa", start frame 0 and the default 480000 frames: a fully known stem.
const auto bassA = stem("bass", "aa", 0);
const auto drums = stem("drums", "dd", 0);

// "+" means the role is only in mine, "−" (U+2212) only in other, "~" a known difference, and "?"
// that a difference cannot be judged. A stem compares start, frames and fingerprint. An unknown
// start, zero frames, a missing fingerprint on either side, or an empty role give "?". Within a
// role, stems are paired in order. Different stem counts give "~" without comparing pairs. In the
// last case, bass matches, drums is added, keys is removed and lead changes: the lines follow role
// order, not stem order.
INSTANTIATE_TEST_SUITE_P(
    Stems, Differences,
    ::testing::Values(
        StemCase{"Identical", {bassA, drums}, {bassA, drums}, {}, {}},
        StemCase{"Added", {bassA}, {bassA, drums}, {"+ drums"}, {"+ drums"}},
        StemCase{"Removed", {bassA, drums}, {bassA}, {"\u2212 drums"}, {"\u2212 drums"}},
        StemCase{"UnknownRoleAddedComesFirst",
                 {bassA},
                 {bassA, stem("", "ee", 0)},
                 {"+ 未辨識角色"},
                 {"+ unknown role"}},
        StemCase{"DifferentFingerprint", {bassA}, {stem("bass", "bb", 0)}, {"~ bass"}, {"~ bass"}},
        StemCase{"DifferentStart", {bassA}, {stem("bass", "aa", 10)}, {"~ bass"}, {"~ bass"}},
        StemCase{"DifferentFrames", {bassA}, {stem("bass", "aa", 0, 480001)}, {"~ bass"}, {"~ bass"}},
        // Frames of 0 (an unreadable stem) are not a known length; the missing fingerprint is unknown.
        StemCase{"UnreadableFramesNotCompared",
                 {bassA},
                 {stem("bass", std::nullopt, 0, 0)},
                 {"? bass無法比對"},
                 {"? bass cannot be compared"}},
        StemCase{"NoStartHere",
                 {bassA},
                 {stem("bass", "aa", std::nullopt)},
                 {"? bass無法比對"},
                 {"? bass cannot be compared"}},
        StemCase{"NoFingerprintThere",
                 {stem("bass", std::nullopt, 0)},
                 {bassA},
                 {"? bass無法比對"},
                 {"? bass cannot be compared"}},
        StemCase{"UnknownRoleCannotBeCompared",
                 {stem("", std::nullopt, 0)},
                 {stem("", std::nullopt, 0)},
                 {"? 未辨識角色無法比對"},
                 {"? unknown role cannot be compared"}},
        // A known difference in any pair outranks an unknown one in another.
        StemCase{"KnownDifferenceWins",
                 {stem("keys", "k1", 0), stem("keys", "k2", 0)},
                 {stem("keys", std::nullopt, 0), stem("keys", "k3", 0)},
                 {"~ keys"},
                 {"~ keys"}},
        // Pairs follow stem order within the role.
        StemCase{"PairsInOrder",
                 {stem("keys", "k1", 0), stem("keys", "k2", 0)},
                 {stem("keys", "k2", 0), stem("keys", "k1", 0)},
                 {"~ keys"},
                 {"~ keys"}},
        // Different counts: "~" without looking at the pairs.
        StemCase{"DifferentCount",
                 {stem("keys", std::nullopt, std::nullopt)},
                 {stem("keys", std::nullopt, std::nullopt), stem("keys", std::nullopt, std::nullopt)},
                 {"~ keys"},
                 {"~ keys"}},
        StemCase{"SeveralRolesAscending",
                 {stem("bass", "aa", 0), stem("keys", "k", 0), stem("lead", "l", 0)},
                 {stem("lead", "l2", 0), stem("drums", "d", 0), stem("bass", "aa", 0)},
                 {"+ drums", "\u2212 keys", "~ lead"},
                 {"+ drums", "\u2212 keys", "~ lead"}}),
    [](const auto& info) { return info.param.label; });

// mine has no stems, no tempo and no requested length. Each of these becomes a "?" section, but
// the cue comparison still runs and reports its own change.
TEST(DifferencesSections, NoStemsThenTempoLengthAndCueLinesStillFollow) {
    auto mine = scan({});
    mine.revision.lengthFrames.reset();  // no length and no stems: the length cannot be trusted
    // With no tempo map on one side, tempo/meter cannot be compared.
    mine.tempo.reset();
    // One cue where the other side has two gives "~ Cue".
    mine.revision.cues = {{0, "Intro"}};
    const auto other = scan({bassA});
    {
        test::ScopedLanguage zh("zh");
        EXPECT_EQ(mine.differences(other),
                  (Lines{"? 分軌無法比對", "? Tempo／拍號無法比對", "? 歌曲長度無法比對", "~ Cue"}));
        // Swapping receiver and argument gives the same lines, so the "?" sections do not depend
        // on which side lacks the data.
        EXPECT_EQ(other.differences(mine),
                  (Lines{"? 分軌無法比對", "? Tempo／拍號無法比對", "? 歌曲長度無法比對", "~ Cue"}));
    }
    test::ScopedLanguage en("en");
    EXPECT_EQ(mine.differences(other),
              (Lines{"? stems cannot be compared", "? tempo/meter cannot be compared",
                     "? song length cannot be compared", "~ Cue"}));
}

TEST(DifferencesSections, TempoLengthAndCueChanges) {
    const auto other = scan({bassA});
    auto mine = scan({bassA});
    // Adds a 3/4 meter at tick 3840, which is four 4/4 bars at 960 PPQ.
    mine.tempo->meters.push_back({3840, 3, 4});
    mine.songFrames = 480001;
    // songFrames and the requested length both change by one frame.
    mine.revision.lengthFrames = 480001;
    mine.revision.cues[1].name = "Chorus";
    {
        test::ScopedLanguage zh("zh");
        EXPECT_EQ(mine.differences(other), (Lines{"~ Tempo／拍號", "~ 歌曲長度", "~ Cue"}));
    }
    test::ScopedLanguage en("en");
    EXPECT_EQ(mine.differences(other), (Lines{"~ tempo/meter", "~ song length", "~ Cue"}));
}

// One change at a time, each against an unchanged scan: ppq alone, one tempo value, one cue tick,
// one cue fewer. Each is enough for its section's "~" line.
TEST(DifferencesSections, EachTempoPartAndEachCueFieldCounts) {
    const auto other = scan({bassA});
    test::ScopedLanguage en("en");
    auto ppq = scan({bassA});
    ppq.tempo->ppq = 480;
    EXPECT_EQ(ppq.differences(other), Lines{"~ tempo/meter"});
    auto tempo = scan({bassA});
    tempo.tempo->tempos[0].microsecondsPerQuarter = 500001;
    EXPECT_EQ(tempo.differences(other), Lines{"~ tempo/meter"});
    auto tick = scan({bassA});
    tick.revision.cues[1].tick = 961;
    EXPECT_EQ(tick.differences(other), Lines{"~ Cue"});
    auto fewer = scan({bassA});
    fewer.revision.cues.pop_back();
    EXPECT_EQ(fewer.differences(other), Lines{"~ Cue"});
}

TEST(DifferencesSections, LengthOnUnconfirmedStemsCannotBeCompared) {
    test::ScopedLanguage en("en");
    const auto other = scan({bassA});
    // The added keys stem has neither a start nor a fingerprint. With no requested length, this
    // unconfirmed stem makes mine's length untrusted, so the length line is "?" while the stems
    // still report "+ keys".
    auto mine = scan({bassA, stem("keys", std::nullopt, std::nullopt)});
    mine.revision.lengthFrames.reset();
    EXPECT_EQ(mine.differences(other), (Lines{"+ keys", "? song length cannot be compared"}));
}

// expected is the length comparableFrames must return; nullopt means no trusted length.
struct ComparableCase {
    std::string label;
    std::optional<std::int64_t> lengthFrames;
    std::vector<Stem> stems;
    std::int64_t songFrames;
    std::optional<std::int64_t> expected;
};

void PrintTo(const ComparableCase& c, std::ostream* out) { *out << c.label; }

class ComparableFrames : public ::testing::TestWithParam<ComparableCase> {};

TEST_P(ComparableFrames, TrustedLengthOnly) {
    auto s = scan(GetParam().stems);
    s.revision.lengthFrames = GetParam().lengthFrames;
    // The three inputs are set after scan() so they replace its defaults of 480000.
    s.songFrames = GetParam().songFrames;
    EXPECT_EQ(s.comparableFrames(), GetParam().expected);
}

// A positive requested length is used whatever the stems are, even with none. A requested 0 gives
// nothing. Without a requested length, songFrames is used only when it is positive and no stem
// lacks a start; "x" has a fingerprint but no start, and that alone gives nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComparableFrames,
    ::testing::Values(
        ComparableCase{"RequestedLength", 1000, {stem("a", std::nullopt, std::nullopt)}, 1000, 1000},
        ComparableCase{"RequestedLengthWithoutStems", 1000, {}, 1000, 1000},
        ComparableCase{"RequestedButInvalid", 0, {bassA}, 0, std::nullopt},
        ComparableCase{"ConfirmedStems", std::nullopt, {bassA, drums}, 480000, 480000},
        ComparableCase{
            "OneUnconfirmedStem", std::nullopt, {bassA, stem("x", "x", std::nullopt)}, 480000, std::nullopt},
        ComparableCase{"NoStems", std::nullopt, {}, 0, std::nullopt},
        ComparableCase{"ConfirmedButZero", std::nullopt, {bassA}, 0, std::nullopt}),
    [](const auto& info) { return info.param.label; });

}  // namespace
}  // namespace oravi
