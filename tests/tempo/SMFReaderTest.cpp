/*
 * Tests TempoMap::readSMF on Standard MIDI Files assembled byte by byte, mostly through SMFBuilder
 * and SMFTrack. Accepted files are compared to a whole expected TempoMap, refused files to the
 * exact ShowError message. The first argument of the tempo, meter and note calls is a delta
 * counted from the track's previous event, as the expected ticks below bear out.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/Messages.h"
#include "support/SMFBuilder.h"
#include "tempo/TempoMap.h"

namespace oravi {
namespace {

using test::Bytes;
using test::SMFBuilder;
using test::SMFTrack;

// Messages are compared as whole strings with ShowError::message(), so the reader's wording and
// these constants must change together. incomplete is expected for every truncation: prefixes,
// header or track lengths running past the file, and fewer tracks than declared.
const std::string incomplete = "MIDI資料不完整。";
// Expected for format 2, a type 0 file with two tracks, zero tracks, more than 256 declared
// tracks, and a division of 0 or one with its top bit set.
const std::string unsupportedFormat = "支援PPQ時間基準的SMF Type 0或1。";
// Also expected for an empty track.
const std::string noEndOfTrack = "MIDI軌缺少End of Track。";
const std::string afterEndOfTrack = "MIDI End of Track後還有資料。";
// Covers End of Track with length 1, a tempo with 4 data bytes and a meter with 3.
const std::string badMetaLength = "MIDI tempo／meter事件長度不合法。";
// Expected for a data byte with no running status in force: first in the track, or after a meta or
// system exclusive event even though a note came earlier.
const std::string badRunningStatus = "MIDI running status不合法。";
// Also expected for five-byte system exclusive and meta lengths, not only for deltas.
const std::string longDelta = "MIDI delta time超出4 bytes。";
// Expected both for a stray byte after the last track and for a track beyond the declared count.
const std::string undeclared = "MIDI軌後仍有未宣告的資料。";

// The 63-byte "tempo.mid" of a 120 BPM 4/4 song ending at tick 1921.
const Bytes tempoMid = {
    0x4D, 0x54, 0x68, 0x64, 0x00, 0x00, 0x00, 0x06, 0x00, 0x01, 0x00, 0x02, 0x01, 0xE0,  // header
    0x4D, 0x54, 0x72, 0x6B, 0x00, 0x00, 0x00, 0x14,                                      // track 1
    0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18,
    0x08, 0x8F, 0x01, 0xFF, 0x2F, 0x00, 0x4D, 0x54, 0x72, 0x6B, 0x00, 0x00, 0x00, 0x0D,  // track 2
    0x00, 0x9F, 0x00, 0x01, 0x8F, 0x01, 0x8F, 0x00, 0x00, 0x00, 0xFF, 0x2F, 0x00};

// Returns the ShowError text, or "(accepted)" when readSMF returns normally, so a failed
// expectation prints what the reader did; any other exception type escapes and fails the test.
std::string readFailure(const Bytes& bytes) {
    try {
        TempoMap::readSMF(bytes);
    } catch (const ShowError& error) {
        return error.message();
    }
    return "(accepted)";
}

TEST(SMFReader, ReadsTheSixtyThreeByteTempoFile) {
    // The size check guards EveryShorterPrefixIsIncomplete, which walks every prefix of this
    // table.
    ASSERT_EQ(tempoMid.size(), 63u);
    EXPECT_EQ(TempoMap::readSMF(tempoMid), (TempoMap{480, {{0, 500000}}, {{0, 4, 4}}}));
}

TEST(SMFReader, ReadsTempoAndMeterChangesOnOneTick) {
    const auto bytes =
        SMFBuilder(1, 480)
            .track(
                SMFTrack().tempo(0, 500000).meter(0, 4, 2).tempo(960, 250000).meter(0, 3, 2).endOfTrack(961))
            .track(SMFTrack().raw({0x00, 0x9F, 0x00, 0x01, 0x8F, 0x01, 0x8F, 0x00, 0x00}).endOfTrack())
            .bytes();
    // The second meter has delta 0 after the tempo at 960, so both land on 960; a denominator
    // exponent of 2 means a quarter, giving 4/4 and 3/4.
    EXPECT_EQ(TempoMap::readSMF(bytes),
              (TempoMap{480, {{0, 500000}, {960, 250000}}, {{0, 4, 4}, {960, 3, 4}}}));
}

TEST(SMFReader, FileWithOnlyNotesGetsTheDefaults) {
    const auto bytes =
        SMFBuilder(0, 96).track(SMFTrack().note(0, 60, 96).note(0, 62, 96).endOfTrack()).bytes();
    // Without tempo or meter events the map gets 500000 microseconds per quarter and 4/4 at tick
    // 0, keeping the file's own division of 96.
    EXPECT_EQ(TempoMap::readSMF(bytes), (TempoMap{96, {{0, 500000}}, {{0, 4, 4}}}));
}

TEST(SMFReader, DefaultsFillOnlyTickZero) {
    // A tempo change later in the song still gets the 120 BPM default at tick 0; the meter at
    // tick 0 is kept as written.
    const auto bytes =
        SMFBuilder(0, 480).track(SMFTrack().meter(0, 6, 3).tempo(1920, 600000).endOfTrack()).bytes();
    EXPECT_EQ(TempoMap::readSMF(bytes), (TempoMap{480, {{0, 500000}, {1920, 600000}}, {{0, 6, 8}}}));
}

TEST(SMFReader, MergesTracksByAbsoluteTick) {
    // Each track counts its ticks from 0; a repeated identical event collapses into one.
    const auto bytes = SMFBuilder(1, 480)
                           .track(SMFTrack().tempo(0, 600000).tempo(1920, 400000).endOfTrack())
                           .track(SMFTrack().meter(0, 3, 2).meter(1440, 7, 3).endOfTrack())
                           .track(SMFTrack().tempo(1920, 400000).meter(0, 7, 3).endOfTrack())
                           .bytes();
    // The tempo at 1920 appears in tracks 1 and 3 and is kept once; track 3's 7/8 at 1920 stays as
    // its own event although the meter from 1440 is the same, so only identical events on one tick
    // merge.
    EXPECT_EQ(TempoMap::readSMF(bytes),
              (TempoMap{480, {{0, 600000}, {1920, 400000}}, {{0, 3, 4}, {1440, 7, 8}, {1920, 7, 8}}}));
}

TEST(SMFReader, SkipsEverythingThatIsNotTempoOrMeter) {
    // Running status after a note (two data bytes), a program change and a channel pressure (one each),
    // system exclusive in both forms, a text event and a proprietary meta event (7F) with a two-byte length:
    // the tempo lands on tick 10 + 20 + 30 = 60 only when every skip has the right length.
    const Bytes longMeta(200, 0x41);
    const auto bytes = SMFBuilder(0, 480)
                           .track(SMFTrack()
                                      .raw({0x00, 0x90, 0x3C, 0x64})
                                      .raw({0x0A, 0x3E, 0x64})  // running status: note on
                                      .raw({0x00, 0xC1, 0x05})
                                      .raw({0x00, 0x06})  // running status: program change
                                      .raw({0x00, 0xD2, 0x40})
                                      .raw({0x00, 0x41})  // running status: channel pressure
                                      .raw({0x00, 0xF0, 0x03, 0x7E, 0x7F, 0xF7})
                                      .raw({0x00, 0xF7, 0x02, 0x90, 0x3C})  // escaped bytes look like a note
                                      .meta(20, 0x01, {'h', 'i'})
                                      .meta(0, 0x7F, longMeta)
                                      .tempo(30, 750000)
                                      .endOfTrack())
                           .bytes();
    EXPECT_EQ(TempoMap::readSMF(bytes), (TempoMap{480, {{0, 500000}, {60, 750000}}, {{0, 4, 4}}}));
}

TEST(SMFReader, AcceptsTheLargestDeltaAndLongerHeaders) {
    // The delta FF FF FF 7F is the largest four-byte variable-length quantity, 0x0FFFFFFF, and the
    // tempo event is placed on that tick.
    const auto lastTick =
        SMFBuilder(1, 480)
            .headerLength(8, {0xAB, 0xCD})
            .track(SMFTrack().raw({0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}).endOfTrack())
            .bytes();
    EXPECT_EQ(TempoMap::readSMF(lastTick), (TempoMap{480, {{0, 500000}, {0x0FFFFFFF, 500000}}, {{0, 4, 4}}}));
    // 994 header bytes nobody defines are skipped whole: the track is found right after them.
    const auto longHeader = SMFBuilder(0, 96)
                                .headerLength(1000, Bytes(994, 0x4D))
                                .track(SMFTrack().tempo(0, 600000).endOfTrack())
                                .bytes();
    EXPECT_EQ(TempoMap::readSMF(longHeader), (TempoMap{96, {{0, 600000}}, {{0, 4, 4}}}));
}

TEST(SMFReader, DenominatorExponentsOneToSixtyFour) {
    const auto bytes =
        SMFBuilder(0, 480).track(SMFTrack().meter(0, 1, 0).meter(480, 255, 6).endOfTrack()).bytes();
    // The exponent is a power of two: 0 gives a denominator of 1 and 6 gives 64; a numerator of
    // 255 is kept.
    EXPECT_EQ(TempoMap::readSMF(bytes).meters, (std::vector<MeterEvent>{{0, 1, 1}, {480, 255, 64}}));
}

TEST(SMFReader, EveryShorterPrefixIsIncomplete) {
    // Sizes run from 0 to 62 bytes, the empty file included, and each must fail with the
    // incomplete message rather than any other.
    for (std::size_t size = 0; size < tempoMid.size(); ++size)
        EXPECT_EQ(readFailure(Bytes(tempoMid.begin(), tempoMid.begin() + static_cast<std::ptrdiff_t>(size))),
                  incomplete)
            << size << " bytes";
}

// One refused input: name labels the generated test, and message is the exact text readFailure
// must return.
struct RefusedFile {
    const char* name;
    Bytes bytes;
    std::string message;
};

// Lets gtest print a case by its name instead of dumping the byte vector.
std::ostream& operator<<(std::ostream& out, const RefusedFile& c) { return out << c.name; }

class SMFReaderRefuses : public ::testing::TestWithParam<RefusedFile> {};

TEST_P(SMFReaderRefuses, WithItsMessage) { EXPECT_EQ(readFailure(GetParam().bytes), GetParam().message); }

// Type 0 with division 480 and only the given track, for errors inside one track.
Bytes oneTrack(const SMFTrack& track) { return SMFBuilder(0, 480).track(track).bytes(); }
// Takes the bytes by value, so appending leaves the caller's vector, such as tempoMid, unchanged.
Bytes withTail(Bytes bytes, const Bytes& tail) {
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

// The lambda names each generated test after its case, so names must be unique and use only
// letters, digits and underscores. Header lengths 0 and 5 fall below the six standard bytes, while
// lengths reaching past the file read as incomplete. In oneTrackDisagreesWithItself the second
// meter has delta 0, so 3/4 and 3/8 both land on tick 960. tickPastRange puts an event on tick
// 0x0FFFFFFF and End of Track one tick later, past the supported range.
INSTANTIATE_TEST_SUITE_P(
    SMFReader, SMFReaderRefuses,
    ::testing::Values(
        RefusedFile{"empty", {}, incomplete}, RefusedFile{"threeBytes", {'M', 'T', 'h'}, incomplete},
        RefusedFile{"riff", {'R', 'I', 'F', 'F', 0, 0, 0, 0}, "缺少MIDI標頭。"},
        RefusedFile{"headerLength0", SMFBuilder().headerLength(0).track(SMFTrack().endOfTrack()).bytes(),
                    "MIDI標頭長度不合法。"},
        RefusedFile{"headerLength5", SMFBuilder().headerLength(5).track(SMFTrack().endOfTrack()).bytes(),
                    "MIDI標頭長度不合法。"},
        RefusedFile{"headerLengthBeyondFile",
                    SMFBuilder().headerLength(0xFFFFFFFF).track(SMFTrack().endOfTrack()).bytes(), incomplete},
        RefusedFile{"headerLength1000BeyondFile",
                    SMFBuilder().headerLength(1000, Bytes(10, 0xAB)).track(SMFTrack().endOfTrack()).bytes(),
                    incomplete},
        RefusedFile{"format2", SMFBuilder(2).track(SMFTrack().endOfTrack()).bytes(), unsupportedFormat},
        RefusedFile{"type0WithTwoTracks",
                    SMFBuilder(0).track(SMFTrack().endOfTrack()).track(SMFTrack().endOfTrack()).bytes(),
                    unsupportedFormat},
        RefusedFile{"noTracks", SMFBuilder(1).bytes(), unsupportedFormat},
        RefusedFile{"257Tracks", SMFBuilder(1).declaredTrackCount(257).track(SMFTrack().endOfTrack()).bytes(),
                    unsupportedFormat},
        RefusedFile{"division0", SMFBuilder(1, 0).track(SMFTrack().endOfTrack()).bytes(), unsupportedFormat},
        RefusedFile{"smpteDivision", SMFBuilder(1, 0xE728).track(SMFTrack().endOfTrack()).bytes(),
                    unsupportedFormat},
        RefusedFile{"division32768", SMFBuilder(1, 0x8000).track(SMFTrack().endOfTrack()).bytes(),
                    unsupportedFormat},
        RefusedFile{
            "otherChunkBeforeTrack",
            SMFBuilder(1).chunk("XFIH", {1, 2}).track(SMFTrack().endOfTrack()).declaredTrackCount(1).bytes(),
            "找不到MIDI軌。"},
        RefusedFile{"fewerTracksThanDeclared",
                    SMFBuilder(1).declaredTrackCount(2).track(SMFTrack().endOfTrack()).bytes(), incomplete},
        RefusedFile{"trackLengthBeyondFile",
                    SMFBuilder(1).chunk("MTrk", {0x00, 0xFF, 0x2F, 0x00}, 5).declaredTrackCount(1).bytes(),
                    incomplete},
        RefusedFile{"noEndOfTrack", oneTrack(SMFTrack().tempo(0, 500000)), noEndOfTrack},
        RefusedFile{"emptyTrack", oneTrack(SMFTrack()), noEndOfTrack},
        RefusedFile{"bytesAfterEndOfTrack", oneTrack(SMFTrack().endOfTrack().raw({0x00})), afterEndOfTrack},
        RefusedFile{"endOfTrackLength1", oneTrack(SMFTrack().raw({0x00, 0xFF, 0x2F, 0x01, 0x00})),
                    badMetaLength},
        RefusedFile{"tempoLength4", oneTrack(SMFTrack().meta(0, 0x51, {0x07, 0xA1, 0x20, 0x00}).endOfTrack()),
                    badMetaLength},
        RefusedFile{"meterLength3", oneTrack(SMFTrack().meta(0, 0x58, {4, 2, 24}).endOfTrack()),
                    badMetaLength},
        RefusedFile{"tempoCutByTrackEnd", oneTrack(SMFTrack().raw({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1})),
                    incomplete},
        RefusedFile{"sysexBeyondTrack", oneTrack(SMFTrack().raw({0x00, 0xF0, 0x10, 0x7E}).endOfTrack()),
                    incomplete},
        RefusedFile{"dataByteFirst", oneTrack(SMFTrack().raw({0x00, 0x3C, 0x64}).endOfTrack()),
                    badRunningStatus},
        RefusedFile{"dataByteAfterMeta",
                    oneTrack(SMFTrack()
                                 .raw({0x00, 0x90, 0x3C, 0x64})
                                 .tempo(0, 500000)
                                 .raw({0x00, 0x3C, 0x00})
                                 .endOfTrack()),
                    badRunningStatus},
        RefusedFile{"dataByteAfterSysex",
                    oneTrack(SMFTrack()
                                 .raw({0x00, 0x90, 0x3C, 0x64, 0x00, 0xF0, 0x01, 0xF7, 0x00, 0x3C, 0x00})
                                 .endOfTrack()),
                    badRunningStatus},
        RefusedFile{"statusByteAsChannelData",
                    oneTrack(SMFTrack().raw({0x00, 0x90, 0x3C, 0x85}).endOfTrack()), "MIDI通道訊息不合法。"},
        RefusedFile{"tickPastRange",
                    oneTrack(SMFTrack().raw({0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x01, 0x00}).endOfTrack(1)),
                    "MIDI事件超出支援的tick範圍。"},
        RefusedFile{"fiveByteDelta", oneTrack(SMFTrack().raw({0xFF, 0xFF, 0xFF, 0xFF, 0x00}).endOfTrack()),
                    longDelta},
        RefusedFile{"fiveByteSysexLength",
                    oneTrack(SMFTrack().raw({0x00, 0xF0, 0x80, 0x80, 0x80, 0x80, 0x01, 0xF7}).endOfTrack()),
                    longDelta},
        RefusedFile{"fiveByteMetaLength",
                    oneTrack(SMFTrack().raw({0x00, 0xFF, 0x01, 0x80, 0x80, 0x80, 0x80, 0x00}).endOfTrack()),
                    longDelta},
        RefusedFile{"statusF2", oneTrack(SMFTrack().raw({0x00, 0xF2, 0x00, 0x00}).endOfTrack()),
                    "MIDI事件類型不合法。"},
        RefusedFile{"statusFE", oneTrack(SMFTrack().raw({0x00, 0xFE}).endOfTrack()), "MIDI事件類型不合法。"},
        RefusedFile{"denominatorExponent7", oneTrack(SMFTrack().meter(0, 6, 7).endOfTrack()),
                    "MIDI拍號分母超出支援範圍。"},
        RefusedFile{"tracksDisagreeOnTempo",
                    SMFBuilder(1)
                        .track(SMFTrack().tempo(0, 500000).endOfTrack())
                        .track(SMFTrack().tempo(0, 600000).endOfTrack())
                        .bytes(),
                    "同一tick有衝突的MIDI速度。"},
        RefusedFile{"oneTrackDisagreesWithItself",
                    oneTrack(SMFTrack().meter(960, 3, 2).meter(0, 3, 3).endOfTrack()),
                    "同一tick有衝突的MIDI拍號。"},
        RefusedFile{"byteAfterLastTrack", withTail(tempoMid, {0x00}), undeclared},
        RefusedFile{"undeclaredTrack",
                    SMFBuilder(1)
                        .declaredTrackCount(1)
                        .track(SMFTrack().endOfTrack())
                        .track(SMFTrack().endOfTrack())
                        .bytes(),
                    undeclared},
        // Read without complaint, then refused by the map's own rules.
        RefusedFile{"numerator0", oneTrack(SMFTrack().meter(0, 0, 2).endOfTrack()),
                    "拍號超出支援範圍，或PPQ無法精確表示該拍號。"},
        RefusedFile{"beatNotWholeTicks",
                    SMFBuilder(0, 6).track(SMFTrack().meter(0, 4, 4).endOfTrack()).bytes(),
                    "拍號超出支援範圍，或PPQ無法精確表示該拍號。"},
        RefusedFile{"tempo0", oneTrack(SMFTrack().tempo(0, 0).endOfTrack()), "MIDI速度超出可表示範圍。"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace oravi
