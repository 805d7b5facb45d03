/*
 * Tests that WAVChunkReader::parse walks a RIFF/WAVE buffer chunk by chunk and reports the format,
 * broadcast extension, data placement, sample count and other chunk IDs, along with flags for how
 * the walk ended. Buffers are built with WAVBuilder. parse is called either with the buffer alone,
 * meaning it is the whole file, or with a total size, meaning it is a window onto the start of a
 * longer file. Bad headers must throw WAVParseError, which parseError catches. Everything else is
 * compared field by field, with table-driven and parameterised cases for end conditions and for
 * the fmt, data and bext rules.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/WAVBuilder.h"
#include "wav/WAVChunkReader.h"

namespace oravi {
namespace {

using test::Bytes;
using test::WAVBuilder;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

const WAVFormat stereo24 = test::pcmFormat(2, 48000, 24);  // blockAlign 6
const WAVFormat mono16 = test::pcmFormat(1, 48000, 16);    // blockAlign 2

Bytes zeros(std::size_t count) { return Bytes(count, 0); }

// Returns the WAVParseError that parse throws for these bytes, so tests can compare error kinds
// with EXPECT_EQ.
WAVParseError parseError(const Bytes& bytes) {
    try {
        WAVChunkReader::parse(bytes);
    } catch (const WAVParseError& error) {
        return error;
    }
    // ADD_FAILURE marks the test failed without stopping it, so the function still has to return
    // some error value.
    ADD_FAILURE() << "parse accepted the buffer";
    return WAVParseError::tooShort();
}

TEST(WAVChunkReader, ReportsEveryPartOfAnOrdinaryBroadcastWave) {
    const Bytes list = {'I', 'N', 'F', 'O'};
    const Bytes bytes =
        WAVBuilder().fmt(stereo24).bext(0x0123456789ABCDEFULL).chunk("LIST", list).data(stereo24, 10).build();
    // RIFF header 12 + fmt 8+16 + bext 8+602 + LIST 8+4 + data header 8.
    const std::uint64_t dataOffset = 12 + 24 + 610 + 12 + 8;

    // sampleCount 10 is dataSize 60 divided by blockAlign 6. fmt, bext and data are reported in
    // their own fields, so only LIST appears among the other IDs.
    const WAVParseResult expected{
        .format = stereo24,
        .dataSize = 60,
        .sampleCount = 10,
        .dataIsAligned = true,
        .bext = BWFExtension{0x0123456789ABCDEFULL},
        .otherChunkIDs = {"LIST"},
        .truncated = false,
        .formType = "WAVE",
        .dataOffset = dataOffset,
    };
    EXPECT_EQ(WAVChunkReader::parse(bytes), expected);
    // Passing the exact file size as the total must give the same result as passing none.
    EXPECT_EQ(WAVChunkReader::parse(bytes, bytes.size()), expected);
    // 666 bytes of headers plus the 60-byte body; 60 is even, so no pad byte follows.
    ASSERT_EQ(bytes.size(), dataOffset + 60);
}

TEST(WAVChunkReader, ReadsExactlyTheStoredFormatFields) {
    // Every field has distinct byte values, so a swapped, misread or byte-reversed field breaks
    // the comparison; fields are expected back verbatim, even an audioFormat like 0x1234.
    const WAVFormat odd{.audioFormat = 0x1234,
                        .channels = 0x0506,
                        .sampleRate = 0x0708090A,
                        .byteRate = 0x0B0C0D0E,
                        .blockAlign = 0x0F10,
                        .bitsPerSample = 0x1112};
    EXPECT_EQ(WAVChunkReader::parse(WAVBuilder().fmt(odd).build()).format, odd);
}

TEST(WAVChunkReader, RefusesBuffersWithoutARiffWaveHeader) {
    EXPECT_EQ(parseError({}), WAVParseError::tooShort());
    // Eleven bytes, one short of the 12-byte RIFF header.
    EXPECT_EQ(parseError({'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V'}), WAVParseError::tooShort());
    EXPECT_EQ(parseError(WAVBuilder().riffID("RIFX").fmt(mono16).build()), WAVParseError::notRIFF());
    EXPECT_EQ(parseError(WAVBuilder().formType("AVI ").fmt(mono16).build()), WAVParseError::notWAVE());
    // The form type is compared case-sensitively, and the check fails before any chunk is needed.
    EXPECT_EQ(parseError(WAVBuilder().formType("wave").build()), WAVParseError::notWAVE());
}

TEST(WAVChunkReader, TwelveByteHeaderAloneIsACleanEmptyWave) {
    // The declared RIFF size is ignored, so even a size far past the 12 bytes present gives an
    // ordinary empty result.
    const Bytes bytes = WAVBuilder().riffSize(0xDEADBEEF).build();  // the RIFF size is never trusted
    ASSERT_EQ(bytes.size(), 12u);
    WAVParseResult empty;
    empty.formType = "WAVE";
    EXPECT_EQ(WAVChunkReader::parse(bytes), empty);
}

// How a walk ends: what is left after the last chunk, and whether the buffer is the whole file.
struct EndCase {
    std::string name;
    Bytes bytes;
    std::optional<std::uint64_t> total;  // absent: the buffer is the whole file
    // Expected when the bytes do not fit the declared chunk sizes: a chunk runs past the file's
    // end, or bytes are left over after the last whole chunk.
    bool truncated;
    // Expected when the window ends before the stated total, so the walk could not reach the
    // file's end.
    bool walkIncomplete;
    // Absent when no data chunk was accepted, in which case dataSize is expected to be 0.
    std::optional<std::uint64_t> dataOffset;
    std::uint64_t dataSize;
};

std::ostream& operator<<(std::ostream& out, const EndCase& c) { return out << c.name; }

class WAVChunkWalkEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(WAVChunkWalkEnd, SetsTheFlagsAndRecordsOnlyChunksTheFileHolds) {
    const EndCase& c = GetParam();
    const WAVParseResult result = WAVChunkReader::parse(c.bytes, c.total);
    EXPECT_EQ(result.truncated, c.truncated);
    EXPECT_EQ(result.walkIncomplete, c.walkIncomplete);
    EXPECT_EQ(result.dataOffset, c.dataOffset);
    EXPECT_EQ(result.dataSize, c.dataSize);
}

// A 16-bit mono file whose data body is dataBytes zero bytes; the body starts at dataBody (44).
Bytes withData(std::size_t dataBytes) { return WAVBuilder().fmt(mono16).data(zeros(dataBytes)).build(); }
// Precondition: count is at most bytes.size().
Bytes firstBytes(const Bytes& bytes, std::size_t count) {
    return Bytes(bytes.begin(), bytes.begin() + count);
}
Bytes plus(Bytes bytes, const Bytes& tail) {
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

constexpr std::uint64_t afterFmt = 12 + 24;  // where the chunk after a plain fmt chunk starts
// 36 plus the 8-byte data chunk header gives 44, where a data body starts right after a plain fmt
// chunk.
constexpr std::uint64_t dataBody = afterFmt + 8;

// With no total, a chunk whose declared size runs past the buffer (0xFFFFFFFF, or 101 bytes
// against 100 present) is dropped and sets truncated, and so do 1, 4 or 7 stray bytes after the
// last chunk, though the data already found is kept. With a total larger than the buffer, a chunk
// that ends within the total is accepted even when the window cuts it, and walkIncomplete is set
// instead. A declared 1000-byte data chunk against a total of 544 is still truncated.
INSTANTIATE_TEST_SUITE_P(
    Cases, WAVChunkWalkEnd,
    ::testing::Values(
        EndCase{"CompleteFile", withData(100), std::nullopt, false, false, dataBody, 100},
        EndCase{"TotalEqualToBuffer", withData(100), dataBody + 100, false, false, dataBody, 100},
        EndCase{"StreamingSizeFFFFFFFF",
                WAVBuilder().fmt(mono16).chunkHeader("data", 0xFFFFFFFF).raw(zeros(100)).build(),
                std::nullopt, true, false, std::nullopt, 0},
        EndCase{"DataOneBytePastTheEnd",
                WAVBuilder().fmt(mono16).chunkHeader("data", 101).raw(zeros(100)).build(), std::nullopt, true,
                false, std::nullopt, 0},
        EndCase{"OverlongChunkStopsTheWalk",
                WAVBuilder().fmt(mono16).chunkHeader("JUNK", 5000).data(zeros(4)).build(), std::nullopt, true,
                false, std::nullopt, 0},
        EndCase{"OddChunkWithPad", WAVBuilder().fmt(mono16).data(zeros(3)).build(), std::nullopt, false,
                false, dataBody, 3},
        EndCase{"OddLastChunkMissingPad",
                WAVBuilder()
                    .fmt(mono16)
                    .chunk("data", zeros(3), {.declaredSize = std::nullopt, .padOddBody = false})
                    .build(),
                std::nullopt, true, false, dataBody, 3},
        // Chunk ends are counted in 64 bits: a size of 0xFFFFFFF8 would wrap a 32-bit end back onto
        // the chunk's own header and walk it again forever.
        EndCase{"SizeFFFFFFF8StopsTheWalk",
                WAVBuilder().fmt(mono16).chunkHeader("JUNK", 0xFFFFFFF8).raw(zeros(16)).build(), std::nullopt,
                true, false, std::nullopt, 0},
        EndCase{"ZeroSizedChunksAreWalkedPast",
                WAVBuilder().fmt(mono16).chunk("JUNK", Bytes{}).data(Bytes{}).build(), std::nullopt, false,
                false, dataBody + 8, 0},
        // Without its pad byte an odd chunk's neighbour is read one byte late: the data chunk is
        // lost and the leftover bytes mark the file cut, rather than the walker guessing.
        EndCase{"OddChunkMissingPadBeforeTheData",
                WAVBuilder()
                    .fmt(mono16)
                    .chunk("LIST", Bytes{1, 2, 3}, {.declaredSize = std::nullopt, .padOddBody = false})
                    .data(zeros(4))
                    .build(),
                std::nullopt, true, false, std::nullopt, 0},
        EndCase{"FourStrayZeroBytes", plus(withData(100), zeros(4)), std::nullopt, true, false, dataBody,
                100},
        EndCase{"OneStrayByte", plus(withData(100), zeros(1)), std::nullopt, true, false, dataBody, 100},
        EndCase{"SevenStrayBytes", plus(withData(100), zeros(7)), std::nullopt, true, false, dataBody, 100},
        // A window: the buffer is the start of a longer file.
        EndCase{"WindowEndsInsideDataBody", firstBytes(withData(100), dataBody + 10), dataBody + 100, false,
                true, dataBody, 100},
        EndCase{"WindowEndsInsideChunkHeader", firstBytes(withData(100), afterFmt + 5), dataBody + 100, false,
                true, std::nullopt, 0},
        EndCase{"WindowEndsOnChunkBoundary", firstBytes(withData(100), afterFmt), dataBody + 100, false, true,
                std::nullopt, 0},
        EndCase{"WindowEndsBeforeOddChunksPad",
                firstBytes(WAVBuilder().fmt(mono16).data(zeros(3)).build(), dataBody + 3), dataBody + 4,
                false, true, dataBody, 3},
        EndCase{"WindowHoldsChunkLongerThanFile",
                WAVBuilder().fmt(mono16).chunkHeader("data", 1000).raw(zeros(100)).build(), dataBody + 500,
                true, false, std::nullopt, 0},
        EndCase{"HourLongStemThroughAWindow",
                WAVBuilder().fmt(stereo24).chunkHeader("data", 1036800000).build(), dataBody + 1036800000ULL,
                false, true, dataBody, 1036800000}),
    [](const auto& info) { return info.param.name; });

TEST(WAVChunkReader, WindowedHourLongStemIsFullyDescribed) {
    // 1,036,800,000 bytes fits in 32 bits, and 172,800,000 frames of 6 bytes each divide it
    // exactly.
    const std::uint32_t dataSize = 48000u * 3600u * 6u;  // one hour of stereo 24-bit
    const Bytes window = WAVBuilder().fmt(stereo24).bext(86400).chunkHeader("data", dataSize).build();
    // The window holds only the headers; the total adds the whole data body.
    const WAVParseResult result = WAVChunkReader::parse(window, window.size() + dataSize);
    EXPECT_EQ(result.sampleCount, 48000u * 3600u);
    EXPECT_TRUE(result.dataIsAligned);
    EXPECT_EQ(result.bext, BWFExtension{86400});
    EXPECT_EQ(result.dataOffset, window.size());
}

TEST(WAVChunkReader, SkipsThePadByteAfterAnOddChunk) {
    // If the pad were not skipped, the data header would be read one byte early and be lost.
    const Bytes bytes = WAVBuilder().chunk("odd ", Bytes{1, 2, 3}).fmt(mono16).data(zeros(4)).build();
    const WAVParseResult result = WAVChunkReader::parse(bytes);
    EXPECT_THAT(result.otherChunkIDs, ElementsAre("odd "));
    EXPECT_EQ(result.format, mono16);
    // The 3-byte odd chunk takes 8 + 3 + 1 pad = 12 bytes, so the data body starts at 12 + 12 + 24
    // + 8 = 56.
    EXPECT_EQ(result.dataOffset, 12u + 12 + 24 + 8);
    EXPECT_EQ(result.sampleCount, 2u);
    EXPECT_FALSE(result.truncated);
}

TEST(WAVChunkReader, FormatChunkRules) {
    // Expected from an extensible fmt body: audio format 0xFFFE with byteRate 48000 × 6 = 288000.
    const WAVFormat extensible = {0xFFFE, 2, 48000, 288000, 6, 24};
    struct Case {
        const char* name;
        Bytes bytes;
        std::optional<std::uint64_t> total;
        std::optional<WAVFormat> format;
    };
    // Fourteen bytes stop just before the bitsPerSample field.
    const Bytes shortFmt = firstBytes(test::fmtBody(mono16), 14);
    // In the window case, the second fmt body would need bytes 44 to 60 but the window ends at 56,
    // so the earlier mono16 format stands.
    const Case cases[] = {
        {"fourteen bytes has no bits field", WAVBuilder().chunk("fmt ", shortFmt).build(), {}, std::nullopt},
        {"extensible is reported as found",
         WAVBuilder().chunk("fmt ", test::extensibleFmtBody(stereo24)).build(),
         {},
         extensible},
        {"a later fmt replaces an earlier", WAVBuilder().fmt(mono16).fmt(stereo24).build(), {}, stereo24},
        {"a later short fmt clears the format",
         WAVBuilder().fmt(mono16).chunk("fmt ", shortFmt).build(),
         {},
         std::nullopt},
        {"a fmt not wholly in the window is ignored",
         firstBytes(WAVBuilder().fmt(mono16).fmt(stereo24).build(), afterFmt + 20), afterFmt + 24, mono16},
        {"case matters: FMT is another chunk",
         WAVBuilder().chunk("FMT ", test::fmtBody(mono16)).build(),
         {},
         std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WAVChunkReader::parse(c.bytes, c.total).format, c.format) << c.name;
    }
}

TEST(WAVChunkReader, SampleCountFollowsTheFormatInForceAtTheDataChunk) {
    WAVFormat blockOf4 = mono16;
    blockOf4.blockAlign = 4;
    WAVFormat blockOf0 = mono16;
    blockOf0.blockAlign = 0;
    struct Case {
        const char* name;
        Bytes bytes;
        std::optional<std::uint64_t> sampleCount;
        bool dataIsAligned;
        std::uint64_t dataSize;
    };
    // With blockAlign 4, 8 bytes give 2 samples and 12 give 3, while 7 leaves a partial block and
    // no count. The count is taken from the fmt in force when a data chunk is met and is never
    // revised by a later fmt.
    const Case cases[] = {
        {"whole blocks", WAVBuilder().fmt(blockOf4).data(zeros(8)).build(), 2, true, 8},
        {"a partial block", WAVBuilder().fmt(blockOf4).data(zeros(7)).build(), std::nullopt, false, 7},
        {"empty data", WAVBuilder().fmt(blockOf4).data(Bytes{}).build(), 0, true, 0},
        {"block align 0", WAVBuilder().fmt(blockOf0).data(zeros(8)).build(), std::nullopt, false, 8},
        {"no fmt", WAVBuilder().data(zeros(8)).build(), std::nullopt, false, 8},
        {"fmt after data is not applied", WAVBuilder().data(zeros(8)).fmt(blockOf4).build(), std::nullopt,
         false, 8},
        {"fmt after data does not recount", WAVBuilder().fmt(blockOf4).data(zeros(8)).fmt(mono16).build(), 2,
         true, 8},
        {"the last data chunk wins", WAVBuilder().fmt(blockOf4).data(zeros(8)).data(zeros(12)).build(), 3,
         true, 12},
        // A count left over from an earlier data chunk would describe bytes that are no longer the
        // recorded ones, so a later chunk without a usable format clears it.
        {"a later data chunk without a usable format",
         WAVBuilder().fmt(blockOf4).data(zeros(8)).fmt(blockOf0).data(zeros(400)).build(), std::nullopt,
         false, 400},
    };
    for (const Case& c : cases) {
        const WAVParseResult result = WAVChunkReader::parse(c.bytes);
        EXPECT_EQ(result.sampleCount, c.sampleCount) << c.name;
        EXPECT_EQ(result.dataIsAligned, c.dataIsAligned) << c.name;
        EXPECT_EQ(result.dataSize, c.dataSize) << c.name;
        EXPECT_TRUE(result.dataOffset.has_value()) << c.name;
    }
}

TEST(WAVChunkReader, DataOffsetIsTheLastDataChunksBody) {
    const Bytes bytes =
        WAVBuilder().fmt(mono16).data(zeros(8)).chunk("JUNK", zeros(2)).data(zeros(2)).build();
    // 44 + 8 (first body) + 10 (JUNK header and 2 bytes) + 8 (second data header) = 70.
    EXPECT_EQ(WAVChunkReader::parse(bytes).dataOffset, dataBody + 8 + 10 + 8);
}

TEST(WAVChunkReader, BroadcastExtensionRules) {
    const std::uint64_t time = 0xFEDCBA9876543210ULL;  // both halves matter
    struct Case {
        const char* name;
        Bytes bytes;
        std::optional<std::uint64_t> total;
        std::optional<BWFExtension> bext;
    };
    const Bytes full = WAVBuilder().bext(time).build();
    // Size 346 is accepted and 345 is not, and a later bext that is too short clears an earlier
    // one. In the window cases, a bext needing 602 body bytes is cut at 420 of 622 bytes, and in
    // the last case the second bext is cut at 1030 of 1232, so the first one stays.
    const Case cases[] = {
        {"602 bytes", full, {}, BWFExtension{time}},
        {"346 bytes, the minimum", WAVBuilder().bext(time, 346).build(), {}, BWFExtension{time}},
        {"345 bytes is too short", WAVBuilder().bext(time, 345).build(), {}, std::nullopt},
        {"a later bext replaces an earlier", WAVBuilder().bext(1).bext(2).build(), {}, BWFExtension{2}},
        {"a later short bext clears it", WAVBuilder().bext(1).bext(2, 100).build(), {}, std::nullopt},
        {"not wholly in the window", firstBytes(full, 12 + 8 + 400), full.size(), std::nullopt},
        {"a bext not in the window leaves an earlier one",
         firstBytes(WAVBuilder().bext(1).bext(2).build(), 12 + 610 + 8 + 400), 12 + 610 + 610,
         BWFExtension{1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WAVChunkReader::parse(c.bytes, c.total).bext, c.bext) << c.name;
    }
}

TEST(WAVChunkReader, ListsOtherChunksInFileOrderWithRepeats) {
    // Only exact fmt, bext and data IDs are taken by their own fields; every other ID, repeats
    // included, is listed in file order.
    const Bytes bytes = WAVBuilder()
                            .chunk("JUNK", zeros(28))
                            .fmt(mono16)
                            .chunk("LIST", zeros(4))
                            .bext(0)
                            .chunk("Data", zeros(2))  // case matters
                            .data(zeros(2))
                            .chunk("LIST", zeros(5))
                            .build();
    const WAVParseResult result = WAVChunkReader::parse(bytes);
    EXPECT_THAT(result.otherChunkIDs, ElementsAre("JUNK", "LIST", "Data", "LIST"));
    EXPECT_FALSE(result.truncated);
}

TEST(WAVChunkReader, KeepsUnreadableChunkIDsWithReplacementCharacters) {
    const Bytes bytes = WAVBuilder()
                            .chunk(std::string_view("a\xFF"
                                                    "bc",
                                                    4),
                                   zeros(2))
                            .chunk(std::string_view("\0\0\0\0", 4), zeros(2))
                            .chunk("\xE9\x9F\xB3x", zeros(2))  // a valid three-byte character
                            .build();
    // The 0xFF byte is not valid UTF-8 and comes back as the three-byte replacement character.
    // Four NUL bytes are kept as they are, and the valid sequence passes through unchanged.
    EXPECT_THAT(WAVChunkReader::parse(bytes).otherChunkIDs,
                ElementsAre("a\xEF\xBF\xBD"
                            "bc",
                            std::string(4, '\0'), "\xE9\x9F\xB3x"));
}

TEST(WAVChunkReader, ChunksAfterTheWindowAreNotListed) {
    const Bytes file = WAVBuilder().fmt(mono16).data(zeros(100)).chunk("LIST", zeros(4)).build();
    EXPECT_THAT(WAVChunkReader::parse(file).otherChunkIDs, ElementsAre("LIST"));
    // With the window ending at the data body's end (144), the LIST header lies outside it and is
    // not listed.
    EXPECT_THAT(WAVChunkReader::parse(firstBytes(file, dataBody + 100), file.size()).otherChunkIDs,
                IsEmpty());
}

}  // namespace
}  // namespace oravi
