/*
 * Tests Velmora::stem, which reads one WAV file and returns a Stem record: its output role checked
 * against the show patch, its placement and start frame, measured format fields, problems, notes
 * and SHA-256 fingerprint. Each test writes a WAV into a TempDir, builds a revision with the
 * helpers below, and checks the record field by field. Problem and note texts are compared as
 * stored Chinese strings under ScopedLanguage, and ShowLabels::shown is checked for rendering them
 * in the language in force. Further tests cover Stem's JSON form, read failures on links,
 * directories and unreadable files, the sixty-minute length bound, and fingerprint against known
 * digests and the openssl program.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "base/FileIdentity.h"
#include "base/Fingerprint.h"
#include "inspect/ShowLabels.h"
#include "inspect/StemAnalysis.h"
#include "support/Environment.h"
#include "support/RestrictedChild.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"
#include "support/WAVBuilder.h"

namespace oravi {
namespace {

namespace fs = std::filesystem;
using Destination = ShowProject::Destination;
using test::pcmFormat;
using test::writeFile;

// Sixty minutes of frames at 48 kHz, 48000 × 3600. The offset range and the stem length bound are
// both checked exactly at this value and one frame past it.
constexpr std::int64_t limit48k = 48000LL * 3600;  // 172800000
// Expected texts are compared byte for byte because the analysis stores them in Chinese whatever
// language is in force. incompleteEn is what ShowLabels::shown gives for incompleteZh under
// English.
const std::string unconfirmed = "起點未確認。請指定sample偏移、有效的BWF起點或共同bounce起點。";
const std::string unknownRole = "未辨識輸出角色。請在工作單指定角色。";
const std::string clickOrLTC = "click由速度圖產生，LTC需另行交接。請將來源參考檔移出stem資料夾。";
const std::string unsupported = "支援mono／stereo PCM16/24/32及32-bit float RIFF WAV/BWF。";
const std::string keptBWF = "保留原BWF時間戳供核對，依工作單共同起點放置。";
const std::string incompleteZh = "WAV資料不完整，或超出單軌60分鐘限制。";
const std::string incompleteEn = "The WAV data is incomplete or longer than the 60-minute limit per stem.";

// Show with four patch rows: drums on two FOH outputs, bass and keys on one each, and click on an
// IEM output. The channel-count problems compare a stem against these output counts, so drums
// expects 2 channels and bass expects 1.
ShowProject project(std::int64_t sampleRate = 48000) {
    ShowProject show;
    show.title = "Show";
    show.sampleRate = sampleRate;
    show.patch = {{"drums", Destination::foh, {1, 2}},
                  {"bass", Destination::foh, {3}},
                  {"keys", Destination::foh, {4}},
                  {"click", Destination::iem, {9}}};
    return show;
}

// Bare revision with no stems map, origin or common start, so each test turns on only the
// placement rule it is checking.
ShowProject::Revision revision() {
    ShowProject::Revision r;
    r.id = "v1";
    r.title = "One";
    r.folder = "songs/a";
    return r;
}

// Adds or replaces the worksheet entry for file, creating the stems map on first use. A missing
// role leaves the role to be found from the file name, and missing frames give no explicit offset.
void placeAs(ShowProject::Revision& r, const std::string& file, std::optional<std::string> role,
             std::optional<std::int64_t> frames) {
    if (!r.stems) r.stems.emplace();
    (*r.stems)[file] = {std::move(role), frames};
}

// --- Placement rules -----------------------------------------------------------------------

struct PlacementCase {
    std::string name;
    std::optional<std::uint64_t> timeReference;  // bext chunk in the file
    std::optional<std::int64_t> offset;          // explicit offset in the worksheet
    // Origin that the bext time reference is measured from: start = timeReference − bwfOrigin.
    std::optional<std::uint64_t> bwfOrigin;
    // Worksheet common-start flag. Both nullopt and false leave the stem unconfirmed, as
    // CommonStartFalse and NoRule show.
    std::optional<bool> commonStart;
    // Expected placement label, as stored in Chinese.
    std::string placement;
    // Expected start frame, nullopt whenever the start stays unconfirmed.
    std::optional<std::int64_t> startFrame;
    std::vector<std::string> problems;
    std::vector<std::string> notes;
};

// Lets gtest print a failing parameter by its case name instead of its raw bytes.
void PrintTo(const PlacementCase& c, std::ostream* out) { *out << c.name; }

class Placement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(Placement, FirstApplicableRuleDecidesTheStart) {
    const auto& c = GetParam();
    test::ScopedLanguage zh("zh");
    test::TempDir dir;
    const auto file = dir / "bass.wav";
    // Writes 4800 frames of mono 16-bit audio at 48 kHz, with a bext time reference only when the
    // case gives one.
    writeFile(file, test::wavFile(pcmFormat(1, 48000, 16), 4800, c.timeReference));
    auto r = revision();
    // The entry holds only the offset, so the role is still taken from the name bass.wav.
    if (c.offset) placeAs(r, "bass.wav", std::nullopt, c.offset);
    r.bwfOrigin = c.bwfOrigin;
    r.commonStart = c.commonStart;

    // Rules are tried in order: explicit offset, then BWF origin, then common start. The first
    // rule that applies decides the result even when it fails: an out-of-range offset or a
    // reference before the origin stays unconfirmed although commonStart is true.
    const auto stem = Velmora::stem(file, r, project());
    EXPECT_EQ(stem.placement, c.placement);
    EXPECT_EQ(stem.startFrame, c.startFrame);
    EXPECT_EQ(stem.problems, c.problems);
    EXPECT_EQ(stem.notes, c.notes);
    // Whatever rule placed the stem, its measured fields and time reference stay.
    EXPECT_EQ(stem.frames, 4800);
    EXPECT_EQ(stem.sourceTimeReference, c.timeReference);
    EXPECT_EQ(stem.role, "bass");
    // A fingerprint is taken only for a stem with no problems. Notes alone, such as the pad note,
    // do not prevent it.
    EXPECT_EQ(stem.sha256.has_value(), c.problems.empty());
}

// Note text for a start later than zero. A start of exactly 0 gets no note, as
// ManualZeroHasNoPadNote and BWFAtOrigin check.
const auto padded = [](std::int64_t frames) {
    return "開始前補" + std::to_string(frames) + " frames，不移動檔內音訊。";
};

// Worked cases: BWFOrigin gives 49000 − 1000 = 48000. BWFLimitAfterOrigin gives (7 + limit48k) − 7
// = limit48k, which is still accepted, while one frame more is refused. An out-of-range offset
// reports the value and the 0 to 172800000 range instead of the generic unconfirmed text.
INSTANTIATE_TEST_SUITE_P(
    Rules, Placement,
    ::testing::Values(
        PlacementCase{
            "ManualZeroHasNoPadNote", std::nullopt, 0, std::nullopt, std::nullopt, "人工指定", 0, {}, {}},
        PlacementCase{"ManualOffsetPads",
                      std::nullopt,
                      4800,
                      std::nullopt,
                      std::nullopt,
                      "人工指定",
                      4800,
                      {},
                      {padded(4800)}},
        PlacementCase{"ManualLimitIsAccepted",
                      std::nullopt,
                      limit48k,
                      std::nullopt,
                      std::nullopt,
                      "人工指定",
                      limit48k,
                      {},
                      {padded(limit48k)}},
        PlacementCase{"ManualBeyondLimit",
                      std::nullopt,
                      limit48k + 1,
                      std::nullopt,
                      std::nullopt,
                      "起點待確認",
                      std::nullopt,
                      {"偏移172800001超出範圍，可填0至172800000 samples（60分鐘）。"},
                      {}},
        PlacementCase{"ManualNegative",
                      std::nullopt,
                      -1,
                      std::nullopt,
                      true,
                      "起點待確認",
                      std::nullopt,
                      {"偏移-1超出範圍，可填0至172800000 samples（60分鐘）。"},
                      {}},
        // The explicit offset outranks a BWF origin and a common start; the bext chunk is still reported.
        PlacementCase{
            "ManualBeatsOriginAndCommonStart", 5000, 10, 1000, true, "人工指定", 10, {}, {padded(10)}},
        PlacementCase{
            "BWFOrigin", 49000, std::nullopt, 1000, std::nullopt, "BWF時間戳", 48000, {}, {padded(48000)}},
        PlacementCase{"BWFAtOrigin", 1000, std::nullopt, 1000, std::nullopt, "BWF時間戳", 0, {}, {}},
        PlacementCase{"BWFLimitAfterOrigin",
                      7 + limit48k,
                      std::nullopt,
                      7,
                      std::nullopt,
                      "BWF時間戳",
                      limit48k,
                      {},
                      {padded(limit48k)}},
        PlacementCase{"BWFBeyondLimit",
                      8 + limit48k,
                      std::nullopt,
                      7,
                      std::nullopt,
                      "起點待確認",
                      std::nullopt,
                      {unconfirmed},
                      {}},
        // Before the origin: unconfirmed, and the common start is not consulted once an origin is set.
        PlacementCase{
            "BWFBeforeOrigin", 50, std::nullopt, 100, true, "起點待確認", std::nullopt, {unconfirmed}, {}},
        PlacementCase{"BWFOriginWithoutBext",
                      std::nullopt,
                      std::nullopt,
                      0,
                      true,
                      "起點待確認",
                      std::nullopt,
                      {unconfirmed},
                      {}},
        PlacementCase{"CommonStartKeepsBextNote",
                      12345,
                      std::nullopt,
                      std::nullopt,
                      true,
                      "已確認共同起點",
                      0,
                      {},
                      {keptBWF}},
        PlacementCase{"CommonStartWithoutBext",
                      std::nullopt,
                      std::nullopt,
                      std::nullopt,
                      true,
                      "已確認共同起點",
                      0,
                      {},
                      {}},
        PlacementCase{"CommonStartFalse",
                      5,
                      std::nullopt,
                      std::nullopt,
                      false,
                      "起點待確認",
                      std::nullopt,
                      {unconfirmed},
                      {}},
        PlacementCase{"NoRule",
                      std::nullopt,
                      std::nullopt,
                      std::nullopt,
                      std::nullopt,
                      "起點待確認",
                      std::nullopt,
                      {unconfirmed},
                      {}}),
    [](const auto& info) { return info.param.name; });

// An entry with only a role supplies no offset, so placement moves on to the BWF rule: time
// reference 300 minus origin 100 gives start 200.
TEST(StemPlacement, AnEntryWithARoleButNoOffsetFallsThroughToTheNextRule) {
    test::TempDir dir;
    writeFile(dir / "x.wav", test::wavFile(pcmFormat(1, 48000, 16), 10, 300));
    auto r = revision();
    placeAs(r, "x.wav", "bass", std::nullopt);
    r.bwfOrigin = 100;
    const auto stem = Velmora::stem(dir / "x.wav", r, project());
    EXPECT_EQ(stem.role, "bass");
    EXPECT_EQ(stem.placement, "BWF時間戳");
    EXPECT_EQ(stem.startFrame, 200);
}

// --- Problems, in the order they are found -------------------------------------------------------

struct ProblemCase {
    std::string label;
    std::string file;  // name in the folder
    test::Bytes bytes;
    // Role written to the worksheet. nullopt writes no entry, so the role comes from the file
    // name.
    std::optional<std::string> placedRole;
    std::string role;  // the stem's role afterwards
    std::vector<std::string> problems;
    // Expected frame count. It is 0 for every case whose read fails.
    std::int64_t frames;  // kept unless the read failed
    // Expected placement. Because commonStart is set, this is the common-start label unless the
    // read fails.
    std::string placement;
};

// Prints the case label in gtest failure output.
void PrintTo(const ProblemCase& c, std::ostream* out) { *out << c.label; }

class StemProblems : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(StemProblems, ExactTextsInOrder) {
    const auto& c = GetParam();
    test::ScopedLanguage zh("zh");
    test::TempDir dir;
    writeFile(dir / c.file, c.bytes);
    auto r = revision();
    // Common start is on, so placement adds no problem of its own and only role, format and read
    // problems appear.
    r.commonStart = true;
    if (c.placedRole) placeAs(r, c.file, c.placedRole, std::nullopt);
    const auto stem = Velmora::stem(dir / c.file, r, project());
    EXPECT_EQ(stem.role, c.role);
    EXPECT_EQ(stem.problems, c.problems);
    EXPECT_EQ(stem.frames, c.frames);
    EXPECT_EQ(stem.placement, c.placement);
    EXPECT_EQ(stem.sha256.has_value(), c.problems.empty());
    // sourceName is the bare file name, not the full path.
    EXPECT_EQ(stem.sourceName, c.file);
}

// Builds a WAV from exactly the given fmt fields and frame count, so a test can write formats the
// analysis rejects.
test::Bytes withFormat(const WAVFormat& format, std::uint64_t frames) {
    return test::WAVBuilder().fmt(format).data(format, frames).build();
}

// Writes the fmt body in extensible form. The Extensible case expects this to be refused even for
// plain 16-bit mono.
test::Bytes extensible(const WAVFormat& format, std::uint64_t frames) {
    return test::WAVBuilder().chunk("fmt ", test::extensibleFmtBody(format)).data(format, frames).build();
}

// 24-bit samples in 4-byte slots: two channels × 4 bytes give blockAlign 8 and byteRate 384000, a
// layout the analysis refuses.
WAVFormat pcm24In4Bytes() {
    auto format = pcmFormat(2, 48000, 24);
    format.blockAlign = 8;
    format.byteRate = 48000 * 8;
    return format;
}

// 64-bit samples with format code 3, outside the accepted float width.
WAVFormat float64() {
    auto format = pcmFormat(1, 48000, 64);
    format.audioFormat = 3;
    return format;
}

// Problems are listed in analysis order: role, then format, sample rate and channel count. A
// failed read adds its text after any role problem, sets frames to 0 and uses the read-failure
// placement. NamedClick shows that click is recognised from Click.wav, and an empty placed role
// stays empty instead of falling back to the name.
INSTANTIATE_TEST_SUITE_P(
    Cases, StemProblems,
    ::testing::Values(
        ProblemCase{"Clean",
                    "bass.wav",
                    test::wavFile(pcmFormat(1, 48000, 16), 100),
                    {},
                    "bass",
                    {},
                    100,
                    "已確認共同起點"},
        ProblemCase{"PCM24Stereo",
                    "drums.wav",
                    test::wavFile(pcmFormat(2, 48000, 24), 100),
                    {},
                    "drums",
                    {},
                    100,
                    "已確認共同起點"},
        ProblemCase{"PCM32",
                    "bass.wav",
                    test::wavFile(pcmFormat(1, 48000, 32), 100),
                    {},
                    "bass",
                    {},
                    100,
                    "已確認共同起點"},
        ProblemCase{"Float32",
                    "bass.wav",
                    test::wavFile(test::floatFormat(1, 48000), 100),
                    {},
                    "bass",
                    {},
                    100,
                    "已確認共同起點"},
        // A valid file placed as click: the role is cleared and nothing is fingerprinted.
        ProblemCase{"PlacedAsClick",
                    "bass.wav",
                    test::wavFile(pcmFormat(1, 48000, 16), 100),
                    "click",
                    "",
                    {clickOrLTC},
                    100,
                    "已確認共同起點"},
        ProblemCase{"NamedClick",
                    "Click.wav",
                    test::wavFile(pcmFormat(1, 48000, 16), 100),
                    {},
                    "",
                    {clickOrLTC},
                    100,
                    "已確認共同起點"},
        ProblemCase{"PlacedAsLTC",
                    "tc.wav",
                    test::wavFile(pcmFormat(1, 48000, 16), 100),
                    "ltc",
                    "",
                    {clickOrLTC},
                    100,
                    "已確認共同起點"},
        ProblemCase{"UnknownRole",
                    "pad.wav",
                    test::wavFile(pcmFormat(1, 48000, 16), 100),
                    {},
                    "",
                    {unknownRole},
                    100,
                    "已確認共同起點"},
        ProblemCase{"TwoMatchesSuggestNothing",
                    "Bass+Keys.wav",
                    test::wavFile(pcmFormat(1, 48000, 16), 100),
                    {},
                    "",
                    {unknownRole},
                    100,
                    "已確認共同起點"},
        ProblemCase{"PlacedEmptyRoleIsKept",
                    "bass.wav",
                    test::wavFile(pcmFormat(1, 48000, 16), 100),
                    "",
                    "",
                    {unknownRole},
                    100,
                    "已確認共同起點"},
        ProblemCase{"PlacedRoleNotInPatch",
                    "bass.wav",
                    test::wavFile(pcmFormat(1, 48000, 16), 100),
                    "guitars",
                    "guitars",
                    {unknownRole},
                    100,
                    "已確認共同起點"},
        ProblemCase{"PlacedRoleOverridesName",
                    "bass.wav",
                    test::wavFile(pcmFormat(1, 48000, 16), 100),
                    "keys",
                    "keys",
                    {},
                    100,
                    "已確認共同起點"},
        ProblemCase{"SampleRate",
                    "bass.wav",
                    test::wavFile(pcmFormat(1, 44100, 16), 100),
                    {},
                    "bass",
                    {"取樣率44100與Show的48000不符，請先在來源DAW確認並轉換。"},
                    100,
                    "已確認共同起點"},
        ProblemCase{"StereoToMonoRow",
                    "bass.wav",
                    test::wavFile(pcmFormat(2, 48000, 16), 100),
                    {},
                    "bass",
                    {"2聲道與1路輸出不符。"},
                    100,
                    "已確認共同起點"},
        ProblemCase{"MonoToStereoRow",
                    "drums.wav",
                    test::wavFile(pcmFormat(1, 48000, 16), 100),
                    {},
                    "drums",
                    {"1聲道與2路輸出不符。"},
                    100,
                    "已確認共同起點"},
        ProblemCase{"Pcm24In4ByteContainers",
                    "drums.wav",
                    withFormat(pcm24In4Bytes(), 100),
                    {},
                    "drums",
                    {unsupported},
                    100,
                    "已確認共同起點"},
        ProblemCase{"Pcm8",
                    "bass.wav",
                    withFormat(pcmFormat(1, 48000, 8), 100),
                    {},
                    "bass",
                    {unsupported},
                    100,
                    "已確認共同起點"},
        ProblemCase{"Float64",
                    "bass.wav",
                    withFormat(float64(), 100),
                    {},
                    "bass",
                    {unsupported},
                    100,
                    "已確認共同起點"},
        ProblemCase{"Extensible",
                    "bass.wav",
                    extensible(pcmFormat(1, 48000, 16), 100),
                    {},
                    "bass",
                    {unsupported},
                    100,
                    "已確認共同起點"},
        // Three channels: format problem, and the channel count against the role's first row.
        ProblemCase{"ThreeChannels",
                    "drums.wav",
                    withFormat(pcmFormat(3, 48000, 16), 100),
                    {},
                    "drums",
                    {unsupported, "3聲道與2路輸出不符。"},
                    100,
                    "已確認共同起點"},
        // Every kind at once, in the order of the analysis.
        ProblemCase{
            "AllInOrder",
            "drums.wav",
            withFormat(pcmFormat(1, 44100, 8), 100),
            {},
            "drums",
            {unsupported, "取樣率44100與Show的48000不符，請先在來源DAW確認並轉換。", "1聲道與2路輸出不符。"},
            100,
            "已確認共同起點"},
        ProblemCase{"UnknownRoleThenFormat",
                    "pad.wav",
                    withFormat(pcmFormat(1, 44100, 8), 100),
                    {},
                    "",
                    {unknownRole, unsupported, "取樣率44100與Show的48000不符，請先在來源DAW確認並轉換。"},
                    100,
                    "已確認共同起點"},
        // Read failures keep the role problem found before the read.
        ProblemCase{"DataLongerThanFile",
                    "pad.wav",
                    test::WAVBuilder()
                        .fmt(pcmFormat(1, 48000, 16))
                        .chunkHeader("data", 2000)
                        .raw(test::Bytes(100, 0))
                        .build(),
                    {},
                    "",
                    {unknownRole, incompleteZh},
                    0,
                    "讀取失敗"},
        ProblemCase{"NoSamples",
                    "bass.wav",
                    test::wavFile(pcmFormat(1, 48000, 16), 0),
                    {},
                    "bass",
                    {incompleteZh},
                    0,
                    "讀取失敗"},
        ProblemCase{"NoData",
                    "bass.wav",
                    test::WAVBuilder().fmt(pcmFormat(1, 48000, 16)).build(),
                    {},
                    "bass",
                    {incompleteZh},
                    0,
                    "讀取失敗"},
        ProblemCase{"OddDataSize",
                    "bass.wav",
                    test::WAVBuilder().fmt(pcmFormat(1, 48000, 16)).data(test::Bytes(201, 1)).build(),
                    {},
                    "bass",
                    {incompleteZh},
                    0,
                    "讀取失敗"},
        ProblemCase{"EmptyFile", "bass.wav", test::Bytes{}, {}, "bass", {"WAV檔案是空的。"}, 0, "讀取失敗"}),
    [](const auto& info) { return info.param.label; });

// The 64 bytes of 'x' carry no RIFF header. Only the fixed prefix of the problem text is checked,
// using rfind at position 0 as a starts-with test.
TEST(StemProblemsText, NotRIFFStartsWithTheHeaderPrefixAndFailsTheRead) {
    test::ScopedLanguage zh("zh");
    test::TempDir dir;
    writeFile(dir / "bass.wav", test::Bytes(64, 'x'));
    auto r = revision();
    r.commonStart = true;
    const auto stem = Velmora::stem(dir / "bass.wav", r, project());
    ASSERT_EQ(stem.problems.size(), 1u);
    EXPECT_EQ(stem.problems[0].rfind("WAV標頭無效。", 0), 0u) << stem.problems[0];
    EXPECT_EQ(stem.placement, "讀取失敗");
}

// English is in force during the analysis, yet the stored problems stay in Chinese. shown also
// renders a text that begins with a file name and a separator.
TEST(StemProblemsText, AreStoredInChineseAndShownInTheLanguageInForce) {
    test::TempDir dir;
    writeFile(dir / "pad.wav", test::wavFile(pcmFormat(1, 44100, 16), 0));
    auto r = revision();
    r.commonStart = true;
    test::ScopedLanguage en("en");
    const auto stem = Velmora::stem(dir / "pad.wav", r, project());
    const std::string incomplete = "WAV資料不完整，或超出單軌60分鐘限制。";
    EXPECT_EQ(stem.problems, (std::vector<std::string>{unknownRole, incomplete}));
    EXPECT_EQ(ShowLabels::shown(incomplete), incompleteEn);
    EXPECT_EQ(ShowLabels::shown("pad.wav · " + unknownRole),
              "pad.wav · The output role was not recognised. Give the role in the worksheet.");
}

// The data header claims 4000 bytes but only 10 follow, so the read fails after the bext chunk was
// seen.
TEST(StemReadFailure, ClearsEveryMeasuredFieldAndTheNotes) {
    test::TempDir dir;
    // A bext chunk and common start would give a note; the failure drops it.
    writeFile(dir / "bass.wav", test::WAVBuilder()
                                    .fmt(pcmFormat(1, 48000, 16))
                                    .bext(777)
                                    .chunkHeader("data", 4000)
                                    .raw(test::Bytes(10, 0))
                                    .build());
    auto r = revision();
    r.commonStart = true;
    const auto stem = Velmora::stem(dir / "bass.wav", r, project());
    EXPECT_EQ(stem.placement, "讀取失敗");
    // Every measured field returns to zero or empty. Only the path and the role found from the
    // name survive.
    EXPECT_EQ(stem.frames, 0);
    EXPECT_FALSE(stem.startFrame);
    EXPECT_FALSE(stem.sourceTimeReference);
    EXPECT_EQ(stem.channels, 0);
    EXPECT_EQ(stem.sampleRate, 0);
    EXPECT_EQ(stem.bitDepth, 0);
    EXPECT_EQ(stem.audioFormat, 0);
    EXPECT_EQ(stem.dataOffset, 0u);
    EXPECT_EQ(stem.payloadBytes, 0u);
    EXPECT_TRUE(stem.notes.empty());
    EXPECT_EQ(stem.source, dir / "bass.wav");
    EXPECT_EQ(stem.role, "bass");
}

// A symbolic link and a directory under .wav names both fail at the header with the same text as a
// file without read permission.
TEST(StemReadFailure, SymbolicLinkDirectoryAndUnreadableFileCannotBeRead) {
    test::ScopedLanguage zh("zh");
    test::TempDir dir;
    writeFile(dir / "real.wav", test::wavFile(pcmFormat(1, 48000, 16), 100));
    fs::create_symlink(dir / "real.wav", dir / "bass.wav");
    fs::create_directory(dir / "keys.wav");
    auto r = revision();
    r.commonStart = true;
    for (const auto* name : {"bass.wav", "keys.wav"}) {
        const auto stem = Velmora::stem(dir / name, r, project());
        EXPECT_EQ(stem.problems, std::vector<std::string>{"無法讀取WAV標頭。"}) << name;
        EXPECT_EQ(stem.placement, "讀取失敗") << name;
        EXPECT_EQ(stem.frames, 0) << name;
    }
    // Root reads files without read permission, so as root the reading runs as nobody in a child.
    writeFile(dir / "drums.wav", test::wavFile(pcmFormat(1, 48000, 16), 100));
    // With no permissions on the file and search permission added for others on the folder, nobody
    // can reach the file but cannot open it. The failure therefore comes from the file itself, not
    // the folder.
    fs::permissions(dir / "drums.wav", fs::perms::none);
    fs::permissions(dir.path(), fs::perms::others_exec, fs::perm_options::add);
    test::Restrictions reader;
    // Root passes permission checks, so the read would succeed; the child drops to the nobody
    // user.
    if (::geteuid() == 0) reader.user = test::nobody;
    // The stem is built in the child, and only its placement and problems come back, joined with |
    // separators.
    const auto seen = test::runRestricted(reader, [&] {
        const auto stem = Velmora::stem(dir / "drums.wav", r, project());
        std::string text = stem.placement;
        for (const auto& problem : stem.problems) text += "|" + problem;
        return text;
    });
    EXPECT_EQ(seen, "讀取失敗|無法讀取WAV標頭。");
}

TEST(StemLength, ExactlySixtyMinutesIsUsableAndOneFrameMoreIsNot) {
    // Sparse files: the header claims the samples and the file really holds that many bytes.
    test::ScopedLanguage zh("zh");
    test::TempDir dir;
    const auto format = pcmFormat(1, 48000, 16);
    auto r = revision();
    r.commonStart = true;
    for (const std::int64_t frames : {limit48k, limit48k + 1}) {
        // pad.wav has no role, so the stem is not fingerprinted and the test stays quick.
        const auto file = dir / ("pad" + std::to_string(frames) + ".wav");
        // The data header claims frames × 2 bytes for mono 16-bit audio. For limit48k this is
        // 345600000, which fits the 32-bit size field.
        writeFile(file, test::WAVBuilder()
                            .fmt(format)
                            .chunkHeader("data", static_cast<std::uint32_t>(frames * 2))
                            .build());
        // Grows the file with zeros to hold the claimed bytes without writing them one by one.
        fs::resize_file(file, fs::file_size(file) + static_cast<std::uintmax_t>(frames * 2));
        const auto stem = Velmora::stem(file, r, project());
        // At 172800000 frames only the role problem appears. At 172800001 the read is refused,
        // frames drop to 0 and the incomplete text follows.
        if (frames == limit48k) {
            EXPECT_EQ(stem.frames, limit48k);
            EXPECT_EQ(stem.problems, std::vector<std::string>{unknownRole});
        } else {
            EXPECT_EQ(stem.frames, 0);
            EXPECT_EQ(stem.problems, (std::vector<std::string>{unknownRole, incompleteZh}));
        }
    }
}

// Stereo 24-bit audio, 480 frames, time reference 96000 and origin 48000: start 48000, end 48480
// and payload 480 × 2 × 3 = 2880 bytes. The role drums is found from the name 01 Kick_Drum.wav.
TEST(StemRecord, MeasuredFieldsOfACleanBWFStem) {
    test::TempDir dir;
    const auto bytes = test::wavFile(pcmFormat(2, 48000, 24), 480, 96000);
    writeFile(dir / "01 Kick_Drum.wav", bytes);
    auto r = revision();
    r.bwfOrigin = 48000;
    const auto stem = Velmora::stem(dir / "01 Kick_Drum.wav", r, project());
    EXPECT_EQ(stem.role, "drums");
    EXPECT_EQ(stem.frames, 480);
    EXPECT_EQ(stem.startFrame, 48000);
    EXPECT_EQ(stem.endFrame(), 48480);
    EXPECT_EQ(stem.channels, 2);
    EXPECT_EQ(stem.sampleRate, 48000);
    EXPECT_EQ(stem.bitDepth, 24);
    EXPECT_EQ(stem.audioFormat, 1);
    EXPECT_EQ(stem.sourceTimeReference, 96000u);
    EXPECT_EQ(stem.payloadBytes, 480u * 6);
    // The data chunk is last: its body ends where the file ends.
    EXPECT_EQ(stem.dataOffset + stem.payloadBytes, bytes.size());
    EXPECT_EQ(stem.role, "drums");
    EXPECT_EQ(stem.sha256, fingerprint(dir / "01 Kick_Drum.wav"));
    // The state the fingerprint belongs to, so an export finding the file in it need not hash again.
    EXPECT_EQ(stem.fingerprinted, identityAt(dir / "01 Kick_Drum.wav"));
}

// The first form holds only the fields that are always written, ten keys. startFrame,
// sourceTimeReference and sha256 add three keys for 13 in all, while dataOffset and payloadBytes
// stay out of the JSON.
TEST(StemRecord, JSONFormOmitsAbsentFieldsAndNeverWritesTheFileFields) {
    Stem stem;
    stem.sourceName = "a.wav";
    stem.placement = "起點待確認";
    stem.problems = {"p"};
    nlohmann::json json = stem;
    EXPECT_EQ(json,
              nlohmann::json::parse(R"({"sourceName":"a.wav","role":"","frames":0,"placement":"起點待確認",
        "channels":0,"sampleRate":0,"bitDepth":0,"audioFormat":0,"problems":["p"],"notes":[]})"));
    stem.startFrame = 5;
    // Largest uint64 value, so the check shows the time reference is written without loss.
    stem.sourceTimeReference = 18446744073709551615ULL;
    stem.sha256 = std::string(64, 'a');
    stem.dataOffset = 44;
    stem.payloadBytes = 8;
    json = stem;
    EXPECT_EQ(json["startFrame"], 5);
    EXPECT_EQ(json["sourceTimeReference"].get<std::uint64_t>(), 18446744073709551615ULL);
    EXPECT_EQ(json["sha256"], std::string(64, 'a'));
    EXPECT_EQ(json.size(), 13u);
}

// The frame count is shown as is; only the placement label changes with the language.
TEST(StemRecord, DifferenceLabelInBothLanguages) {
    Stem stem;
    stem.role = "bass";
    stem.frames = 480000;
    stem.placement = "人工指定";
    {
        test::ScopedLanguage en("en");
        EXPECT_EQ(stem.differenceLabel(), "bass · 480000 frames · set manually");
    }
    test::ScopedLanguage zh("zh");
    EXPECT_EQ(stem.differenceLabel(), "bass · 480000 frames · 人工指定");
}

// --- Fingerprint ------------------------------------------------------------------------------

TEST(Fingerprint, KnownDigests) {
    // SHA-256 digests of the empty input, of abc and of one million a characters, returned as 64
    // lowercase hex digits.
    test::TempDir dir;
    writeFile(dir / "empty", std::string());
    writeFile(dir / "abc", std::string("abc"));
    writeFile(dir / "million", std::string(1000000, 'a'));
    EXPECT_EQ(fingerprint(dir / "empty"), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(fingerprint(dir / "abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(fingerprint(dir / "million"),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// The program found on PATH, or empty.
std::string onPath(const std::string& name) {
    // Falls back to /usr/bin:/bin when PATH is unset.
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    // start <= size lets the folder after the last colon be tried. find returns npos when no colon
    // remains, and min clamps that to size.
    for (std::size_t start = 0; start <= folders.size();) {
        const auto colon = std::min(folders.find(':', start), folders.size());
        const auto candidate = fs::path(folders.substr(start, colon - start)) / name;
        // colon > start skips empty entries, such as those from a doubled colon. X_OK requires the
        // candidate to be executable by this process.
        if (colon > start && ::access(candidate.c_str(), X_OK) == 0) return candidate.string();
        start = colon + 1;
    }
    return {};
}

TEST(Fingerprint, EqualsOpenSSLAroundTheOneMebibyteBlock) {
    const auto openssl = onPath("openssl");
    // The comparison needs the openssl program, so the test is skipped instead of failing where it
    // is absent.
    if (openssl.empty()) GTEST_SKIP() << "openssl is not installed";
    test::TempDir dir;
    for (const std::size_t size :
         {std::size_t{1} << 20, (std::size_t{1} << 20) + 1, (std::size_t{3} << 20) - 1}) {
        std::string bytes(size, '\0');
        // Bytes vary with their index, so the content is not uniform across the file.
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
        const auto file = dir / ("f" + std::to_string(size));
        writeFile(file, bytes);
        // -r prints in coreutils form with the hex digest first, so the first 64 characters of the
        // output are the digest.
        const auto digest = test::runProgram(openssl, {"dgst", "-sha256", "-r", file.string()});
        ASSERT_EQ(digest.status, 0) << digest.err;
        EXPECT_EQ(fingerprint(file), digest.out.substr(0, 64)) << size;
    }
}

// A symbolic link is refused instead of followed. A missing file throws with the quoted path in
// the English message.
TEST(Fingerprint, RefusesLinksAndMissingFiles) {
    test::ScopedLanguage en("en");
    test::TempDir dir;
    writeFile(dir / "a", std::string("abc"));
    fs::create_symlink(dir / "a", dir / "link");
    EXPECT_THROW(fingerprint(dir / "link"), std::exception);
    try {
        fingerprint(dir / "missing");
        FAIL();
    } catch (const std::exception& error) {
        EXPECT_EQ(std::string(error.what()), "Could not read \"" + (dir / "missing").string() + "\".");
    }
}

}  // namespace
}  // namespace oravi
