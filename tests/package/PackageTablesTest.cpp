/*
 * Pins the exact text of the package's CSV tables and the helpers that produce them. It covers
 * quoting and formula neutralising in csv, port order and source labels in patchTable, cue
 * positions and order in cueRows and cueTable, non-drop SMPTE text, and the setlist table.
 * Expected outputs are literal strings, so any change in quoting, line ends, column order or
 * sorting fails here. patchRow, scheduled and slowClock build inputs, while lines and field take a
 * finished table apart for order checks.
 */
#include <gtest/gtest.h>

#include "package/PackageTables.h"

namespace oravi {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Every field is quoted, even an empty one, and each inner quote is doubled. Every row ends with
// CRLF, including the last, and a comma or newline inside a field stays within its quotes.
TEST(CSV, EveryFieldIsQuotedInnerQuotesDoubledAndEveryRowEndsWithCRLF) {
    EXPECT_EQ(csv({{"a", "", "x\"y"}}), "\"a\",\"\",\"x\"\"y\"\r\n");
    EXPECT_EQ(csv({{"1", "b"}, {"c,d", "line\nbreak"}}), "\"1\",\"b\"\r\n\"c,d\",\"line\nbreak\"\r\n");
    // The two-quote field becomes four doubled quotes inside the surrounding pair, six quote
    // characters in all.
    EXPECT_EQ(csv({{"\"\""}}), "\"\"\"\"\"\"\r\n");
}

struct PrefixCase {
    std::string field;
    std::string written;
};

class FormulaPrefix : public ::testing::TestWithParam<PrefixCase> {};

// The apostrophe goes before the field as given, so leading blanks survive: " @SUM(A1)" becomes "'
// @SUM(A1)". The blanks skipped before the test include tab, CR, LF and the ideographic space. A
// formula character that is not first (a=b, x-), an all-blank field, a lone apostrophe or "#" is
// left alone. For "=\"q\"" the prefix is added and inner quotes are still doubled.
TEST_P(FormulaPrefix, LeadingFormulaCharacterAfterTrimmingGetsAQuoteBeforeTheUntrimmedField) {
    EXPECT_EQ(csv({{GetParam().field}}), GetParam().written + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Fields, FormulaPrefix,
    ::testing::Values(PrefixCase{"=1+2", "\"'=1+2\""}, PrefixCase{" @SUM(A1)", "\"' @SUM(A1)\""},
                      PrefixCase{"-3", "\"'-3\""}, PrefixCase{"+x", "\"'+x\""},
                      PrefixCase{"\t\r\n=x", "\"'\t\r\n=x\""},
                      PrefixCase{"\xE3\x80\x80=x", "\"'\xE3\x80\x80=x\""},  // ideographic space
                      PrefixCase{"=\"q\"", "\"'=\"\"q\"\"\""}, PrefixCase{"a=b", "\"a=b\""},
                      PrefixCase{"x-", "\"x-\""}, PrefixCase{"   ", "\"   \""}, PrefixCase{"'", "\"'\""},
                      PrefixCase{"#", "\"#\""}));

ShowProject::Patch patchRow(std::string role, ShowProject::Destination destination,
                            std::vector<std::int64_t> ports) {
    return {std::move(role), destination, std::move(ports)};
}

// Rows are sorted by their first port: foh 1, then click 9, then ltc 10. Ports are joined with
// "/". Only the role click gets "generated click.wav", only ltc gets "reference only", and every
// other role is "stem by role".
TEST(PatchTable, OrderedByFirstPortNumericallyWithTheSourceOfEachOutput) {
    using D = ShowProject::Destination;
    const std::vector<ShowProject::Patch> patch{
        patchRow("click", D::iem, {9}), patchRow("foh", D::foh, {1, 2}), patchRow("ltc", D::control, {10})};
    EXPECT_EQ(patchTable(patch),
              "\"role\",\"destination\",\"ports\",\"source\"\r\n"
              "\"foh\",\"FOH\",\"1/2\",\"stem by role\"\r\n"
              "\"click\",\"IEM\",\"9\",\"generated click.wav\"\r\n"
              "\"ltc\",\"CONTROL\",\"10\",\"reference only\"\r\n");
}

TEST(PatchTable, EqualFirstPortsAndMissingPortsKeepWorksheetOrder) {
    using D = ShowProject::Destination;
    const std::vector<ShowProject::Patch> patch{patchRow("b", D::foh, {3}), patchRow("x", D::foh, {}),
                                                patchRow("a", D::foh, {3, 4}), patchRow("y", D::iem, {}),
                                                patchRow("c", D::foh, {1})};
    std::vector<std::string> roles;
    for (const auto& row : patchInPortOrder(patch)) roles.push_back(row.role);
    // Rows without ports sort first, keeping their worksheet order (x, then y). Then c comes on
    // port 1. b and a tie on port 3 and keep their worksheet order, so the sort is stable.
    EXPECT_EQ(roles, (std::vector<std::string>{"x", "y", "c", "b", "a"}));
    // Only the exact roles name the special sources.
    EXPECT_EQ(patchTable({patchRow("Click", D::iem, {1}), patchRow("ltc2", D::control, {2})}),
              "\"role\",\"destination\",\"ports\",\"source\"\r\n"
              "\"Click\",\"IEM\",\"1\",\"stem by role\"\r\n"
              "\"ltc2\",\"CONTROL\",\"2\",\"stem by role\"\r\n");
}

// A scheduled song with index 1, song "song", revision "v2", no overlap and revision title
// "Second". Its folder is "Songs/" plus the entry id.
ScheduledSong scheduled(std::string entry, std::string title, std::int64_t start, std::int64_t end,
                        std::int64_t timecodeStart) {
    ScheduledSong song;
    song.index = 1;
    song.entry = {std::move(entry), "song", "v2", 0, timecodeStart};
    song.title = std::move(title);
    song.revisionTitle = "Second";
    song.startFrame = start;
    song.endFrame = end;
    song.folder = "Songs/" + song.entry.id;
    return song;
}

// 60 quarter notes a minute at PPQ 960: one tick is 50 frames at 48 kHz.
SampleClock slowClock() { return SampleClock(TempoMap{960, {{0, 1000000}}, {{0, 4, 4}}}, 48000); }

// Tick 960 is 960 * 50 = 48000 song frames. Adding the song's start of 432000 gives show sample
// 480000. At 25 fps one timecode frame is 1920 samples, so 48000 samples add 25 to the start of
// 90000, giving 90025. That is 3601 seconds, shown as 01:00:01:00.
TEST(CueRows, PositionsOnTheSongTheShowAndTheTimecode) {
    const auto song = scheduled("e2", "Song B", 432000, 912000, 90000);
    const auto rows = cueRows(song, {{960, "Chorus"}}, slowClock(), 25);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].entry, "e2");
    EXPECT_EQ(rows[0].song, "Song B");
    EXPECT_EQ(rows[0].revision, "v2");
    EXPECT_EQ(rows[0].label, "Chorus");
    EXPECT_EQ(rows[0].tick, 960);
    EXPECT_EQ(rows[0].songSample, 48000);
    EXPECT_EQ(rows[0].showSample, 480000);
    EXPECT_EQ(rows[0].timecodeFrame, 90025);
    EXPECT_EQ(
        cueTable(rows, 25),
        "\"entry\",\"song\",\"revision\",\"cue\",\"tick\",\"song_sample\",\"show_sample\",\"timecode_frame\","
        "\"smpte_non_drop\"\r\n"
        "\"e2\",\"Song B\",\"v2\",\"Chorus\",\"960\",\"48000\",\"480000\",\"90025\",\"01:00:01:00\"\r\n");
}

TEST(CueRows, TimecodeDropsTheRemainderAndEqualTicksSortByName) {
    const auto song = scheduled("e1", "A", 0, 480000, 0);
    // tick 38 is frame 1900 (0.99 timecode frames), tick 39 frame 1950 (1.02).
    const auto rows = cueRows(song, {{39, "b"}, {38, "z"}, {39, "B"}, {0, "start"}}, slowClock(), 25);
    std::vector<std::string> labels;
    std::vector<std::int64_t> timecode;
    for (const auto& row : rows) {
        labels.push_back(row.label);
        timecode.push_back(row.timecodeFrame);
    }
    // Rows sort by tick, and equal ticks sort by label in byte order, so uppercase "B" comes
    // before "b". The timecode frame is rounded down: 1900 / 1920 gives 0 and 1950 / 1920 gives 1.
    EXPECT_EQ(labels, (std::vector<std::string>{"start", "z", "B", "b"}));
    EXPECT_EQ(timecode, (std::vector<std::int64_t>{0, 0, 1, 1}));
}

std::vector<std::string> lines(const std::string& table) {
    std::vector<std::string> result;
    // Starts after the header's CRLF and cuts each row at the next CRLF, so the table must end
    // with CRLF.
    for (std::size_t at = table.find("\r\n") + 2; at < table.size();) {  // header skipped
        const auto end = table.find("\r\n", at);
        result.push_back(table.substr(at, end - at));
        at = end + 2;
    }
    return result;
}

// Field `n` of a line whose fields hold no quotes or commas.
std::string field(const std::string& line, std::size_t n) {
    // Starts after the opening quote and jumps over each "," separator, which is 3 characters. For
    // "\"e1\",\"S\"" with n = 1, at becomes 6, and the field ends at the next quote, giving S.
    std::size_t at = 1;
    for (std::size_t i = 0; i < n; ++i) at = line.find("\",\"", at) + 3;
    return line.substr(at, line.find('"', at) - at);
}

TEST(CueTable, RowsOfTheShowSortByShowSampleThenEntryThenLabel) {
    const auto row = [](std::string entry, std::string label, std::int64_t showSample) {
        CueRow cue;
        cue.entry = std::move(entry);
        cue.song = "S";
        cue.revision = "r";
        cue.label = std::move(label);
        cue.showSample = showSample;
        return cue;
    };
    // Built in setlist order: an overlapping later song can place a cue before an earlier one's.
    const std::vector<CueRow> rows{row("e2", "out", 500), row("e2", "b", 100), row("e1", "z", 100),
                                   row("e10", "a", 100),  row("e1", "y", 100), row("e3", "early", 50)};
    std::vector<std::string> order;
    for (const auto& line : lines(cueTable(rows, 25))) order.push_back(field(line, 0) + "/" + field(line, 3));
    // Show sample comes first (e3 at 50). Ties on 100 then order by entry as plain strings, so
    // "e1" < "e10" < "e2", and then by label: y before z.
    EXPECT_EQ(order, (std::vector<std::string>{"e3/early", "e1/y", "e1/z", "e10/a", "e2/b", "e2/out"}));
}

TEST(CueTable, LabelsCompareAfterCanonicalComposition) {
    CueRow decomposed, plain, composed;
    decomposed.entry = plain.entry = composed.entry = "e1";
    decomposed.label = "e\xCC\x81";  // e + combining acute: U+00E9 once composed, so after "f"
    plain.label = "f";
    composed.label = "\xC3\xA9";  // equal to the first after composition: built order kept
    std::vector<std::string> labels;
    for (const auto& line : lines(cueTable({decomposed, plain, composed}, 25)))
        labels.push_back(field(line, 3));
    EXPECT_EQ(labels, (std::vector<std::string>{"f", "e\xCC\x81", "\xC3\xA9"}));
}

struct SMPTECase {
    std::int64_t frame, fps;
    std::string text;
};

class SMPTE : public ::testing::TestWithParam<SMPTECase> {};

// Hours are frame / fps / 3600 and are neither wrapped at 24 nor limited to two digits. 360000 *
// 30 frames at 30 fps is 100 hours, and 61 * 30 + 7 more frames adds 1:01 and 7 frames.
TEST_P(SMPTE, NonDropTextOfATimecodeFrame) {
    EXPECT_EQ(smpteNonDrop(GetParam().frame, GetParam().fps), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Frames, SMPTE,
                         ::testing::Values(SMPTECase{0, 25, "00:00:00:00"},
                                           SMPTECase{90025, 25, "01:00:01:00"},
                                           SMPTECase{86399 * 24 + 23, 24, "23:59:59:23"},
                                           SMPTECase{3599 * 30 + 29, 30, "00:59:59:29"},
                                           SMPTECase{86400 * 25, 25, "24:00:00:00"},  // not wrapped
                                           SMPTECase{360000 * 30 + 61 * 30 + 7, 30, "100:01:01:07"}));

// Numbers are quoted like text. A title starting with "=" gains the apostrophe, and the title's
// inner quotes are doubled.
TEST(SetlistTable, OneRowPerScheduledSongWithEveryNumberQuoted) {
    auto first = scheduled("e1", "=Opener", 0, 480000, 0);
    auto second = scheduled("e2", "Say \"Hi\"", 432000, 912000, 90000);
    second.index = 2;
    second.entry.overlapFrames = 48000;
    EXPECT_EQ(
        setlistTable({first, second}),
        "\"index\",\"entry\",\"song\",\"revision\",\"start_sample\",\"end_sample\",\"overlap_samples\","
        "\"timecode_start_frame\",\"folder\"\r\n"
        "\"1\",\"e1\",\"'=Opener\",\"v2\",\"0\",\"480000\",\"0\",\"0\",\"Songs/e1\"\r\n"
        "\"2\",\"e2\",\"Say \"\"Hi\"\"\",\"v2\",\"432000\",\"912000\",\"48000\",\"90000\",\"Songs/e2\"\r\n");
}

}  // namespace
}  // namespace oravi
