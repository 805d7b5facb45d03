/*
 * Checks the wave writer against the bytes it leaves on disk: openWave and waveLayout for header
 * fields, padding and the RIFF size limit; writeStem for placing a stem's audio at its start frame
 * inside silence and for refusing stems that are unconfirmed, changed or short; and clickSounds
 * with writeClick for the metronome samples and where each click is cut. Every writer returns a
 * digest, and each successful test compares it with a fresh fingerprint of the finished file. The
 * little-endian readers below pull header fields out by byte offset, and messageOf turns a thrown
 * error into its text so refusals can be compared word for word.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "StemFile.h"
#include "base/FileIdentity.h"
#include "base/Fingerprint.h"
#include "base/Messages.h"
#include "export/WaveWriter.h"
#include "io/WriteCalls.h"
#include "support/Environment.h"
#include "support/Failure.h"
#include "support/TempDir.h"
#include "support/WAVBuilder.h"

namespace oravi {
namespace {

using test::Bytes;
using test::readFile;
using test::TempDir;

// Reads four bytes at offset as a little-endian unsigned value, walking from the highest byte down
// and shifting each one in, so bytes 38 00 00 00 give 56. at() throws when the string is too
// short, so a truncated file fails the test instead of being read past its end.
std::uint32_t le32(const std::string& bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(bytes.at(offset + i));
    return value;
}

// The two-byte form of le32: the low byte first, then the next byte shifted up by eight.
std::uint16_t le16(const std::string& bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes.at(offset)) |
                                      (static_cast<std::uint8_t>(bytes.at(offset + 1)) << 8));
}

// Reads one sample of a 16-bit mono file with the 44-byte PCM header, so it fits only the click
// files; frame 300 sits at byte 44 + 600 = 644.
std::int16_t sampleAt(const std::string& bytes, std::size_t frame) {
    return static_cast<std::int16_t>(le16(bytes, 44 + 2 * frame));
}

// True when every byte in the half-open range [from, to) is zero; an empty range counts as all
// zero.
bool allZero(const std::string& bytes, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i)
        if (bytes.at(i) != 0) return false;
    return true;
}

using test::messageOf;

// Writes an empty wave through openWave and returns the file's bytes.
std::string openedWave(const TempDir& dir, std::int64_t format, std::int64_t channels, std::int64_t rate,
                       std::int64_t depth, std::int64_t frames) {
    const auto url = dir / "out.wav";
    WaveLayout layout;
    // openWave fills layout with the header size and the total size, pad byte included, and
    // returns the open file.
    auto file = openWave(url, format, channels, rate, depth, frames, layout);
    // Everything after the header, pad byte included, is written as zeros, so the data and pad
    // checked below read back as silence.
    file->zeros(layout.totalBytes - layout.headerBytes);
    const auto digest = file->finish();  // the last bytes reach the file only here
    // The digest that finish returns must equal a fresh hash of the file on disk, so it covers
    // every byte written.
    EXPECT_EQ(digest, fingerprint(url));
    return readFile(url);
}

TEST(OpenWave, MonoSixteenBitTenFramesIsA64ByteSilentFile) {
    TempDir dir;
    // 10 mono 16-bit frames: block align 2 and 20 data bytes, so 44 + 20 = 64 bytes in all, a RIFF
    // size of 64 - 8 = 56 and a byte rate of 48000 × 2 = 96000.
    const auto bytes = openedWave(dir, 1, 1, 48000, 16, 10);
    ASSERT_EQ(bytes.size(), 64u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(le32(bytes, 4), 56u);
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(le32(bytes, 16), 16u);
    EXPECT_EQ(le16(bytes, 20), 1);
    EXPECT_EQ(le16(bytes, 22), 1);
    EXPECT_EQ(le32(bytes, 24), 48000u);
    EXPECT_EQ(le32(bytes, 28), 96000u);
    EXPECT_EQ(le16(bytes, 32), 2);
    EXPECT_EQ(le16(bytes, 34), 16);
    EXPECT_EQ(bytes.substr(36, 4), "data");
    EXPECT_EQ(le32(bytes, 40), 20u);
    EXPECT_TRUE(allZero(bytes, 44, 64));
}

TEST(OpenWave, OddDataSizeGetsOnePadByteOutsideTheDataSize) {
    TempDir dir;
    // 3 frames of 24-bit mono: block align 3 and 9 data bytes, which is odd, so one pad byte
    // follows. That gives 44 + 9 + 1 = 54 bytes, a RIFF size of 46 and a byte rate of 48000 × 3 =
    // 144000, while the data size field stays 9.
    const auto bytes = openedWave(dir, 1, 1, 48000, 24, 3);
    ASSERT_EQ(bytes.size(), 54u);
    EXPECT_EQ(le32(bytes, 4), 46u);
    EXPECT_EQ(le16(bytes, 32), 3);
    EXPECT_EQ(le32(bytes, 28), 144000u);
    EXPECT_EQ(le32(bytes, 40), 9u);
    // The range ends at 54, so the pad byte at 53 must be zero as well.
    EXPECT_TRUE(allZero(bytes, 44, 54));
}

TEST(OpenWave, FloatHeaderCarriesExtensionSizeAndFactChunk) {
    TempDir dir;
    // Float stereo 32-bit: block align 8, so 100 frames give 800 data bytes. The fmt chunk grows
    // to 18 bytes, with a zero extension size at 36, and a 12-byte fact chunk holding the frame
    // count comes before data. The header is therefore 58 bytes and the RIFF size 858 - 8 = 850.
    const auto bytes = openedWave(dir, 3, 2, 48000, 32, 100);
    ASSERT_EQ(bytes.size(), 58u + 800u);
    EXPECT_EQ(le32(bytes, 4), 850u);
    EXPECT_EQ(le32(bytes, 16), 18u);
    EXPECT_EQ(le16(bytes, 20), 3);
    EXPECT_EQ(le16(bytes, 22), 2);
    EXPECT_EQ(le32(bytes, 28), 384000u);
    EXPECT_EQ(le16(bytes, 32), 8);
    EXPECT_EQ(le16(bytes, 34), 32);
    EXPECT_EQ(le16(bytes, 36), 0);
    EXPECT_EQ(bytes.substr(38, 4), "fact");
    EXPECT_EQ(le32(bytes, 42), 4u);
    EXPECT_EQ(le32(bytes, 46), 100u);
    EXPECT_EQ(bytes.substr(50, 4), "data");
    EXPECT_EQ(le32(bytes, 54), 800u);
    EXPECT_TRUE(allZero(bytes, 58, bytes.size()));
}

TEST(OpenWave, RefusesToReplaceAnExistingFile) {
    test::ScopedLanguage language("zh");
    TempDir dir;
    // A file already at the path must make openWave fail rather than overwrite it, and its content
    // must survive.
    test::writeFile(dir / "out.wav", "keep");
    WaveLayout layout;
    // The expected text embeds strerror(EEXIST), so it follows the platform's own wording for that
    // error.
    EXPECT_EQ(messageOf([&] { openWave(dir / "out.wav", 1, 1, 48000, 16, 10, layout); }),
              std::string("Could not create \"out.wav\": ") + std::strerror(EEXIST) + ".");
    EXPECT_EQ(readFile(dir / "out.wav"), "keep");
}

// One row of the size-limit table: format tag, channels, bit depth and frame count, and whether
// waveLayout must accept them.
struct CapacityCase {
    std::int64_t format, channels, depth, frames;
    bool fits;
};

class RIFFCapacity : public ::testing::TestWithParam<CapacityCase> {};

// The RIFF size field (total - 8) must stay below 2^32; the pad byte and the fact chunk count.
TEST_P(RIFFCapacity, LargestFileThatFitsAndOneFrameMore) {
    // English is forced so the refusal can be compared with its English text.
    test::ScopedLanguage language("en");
    const auto& c = GetParam();
    if (c.fits) {
        // waveLayout takes no path, so sizes near 4 GiB are checked without writing anything.
        const auto layout = waveLayout(c.format, c.channels, c.depth, c.frames);
        EXPECT_LT(layout.totalBytes - 8, std::uint64_t{1} << 32);
    } else {
        EXPECT_EQ(messageOf([&] { waveLayout(c.format, c.channels, c.depth, c.frames); }),
                  "The track is too large for a RIFF WAV file.");
    }
}

// Each pair is the largest frame count that fits and the next one. For 16-bit mono a file is 44 +
// 2f bytes, so f = 2147483629 gives a RIFF size of 4294967294, and one more frame gives exactly
// 2^32. For 32-bit float mono it is 58 + 4f: 1073741811 frames give 4294967294 and 1073741812 give
// 4294967298. For 24-bit mono, 1431655752 frames give an even 4294967256 data bytes and a RIFF
// size of 4294967292. The last row asks for six bytes per frame times 2^40 frames, far beyond the
// limit.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, RIFFCapacity,
    ::testing::Values(CapacityCase{1, 1, 16, 2147483629, true}, CapacityCase{1, 1, 16, 2147483630, false},
                      CapacityCase{3, 1, 32, 1073741811, true}, CapacityCase{3, 1, 32, 1073741812, false},
                      // 24-bit mono: 36 + 3f + pad; f = 1431655753 gives 4294967295 + 1 pad
                      CapacityCase{1, 1, 24, 1431655752, true}, CapacityCase{1, 1, 24, 1431655753, false},
                      CapacityCase{1, 2, 24, std::int64_t{1} << 40, false}));

// A placed stem with its fingerprint taken now.
Stem stemFile(const std::filesystem::path& file, const WAVFormat& format, std::uint64_t frames,
              std::int64_t start) {
    // placedStemFile builds the source file and a stem placed at start. The fingerprint is then
    // taken of the file as written, so writeStem sees a confirmed, unchanged source.
    auto stem = test::placedStemFile(file, format, frames, start);
    stem.sha256 = fingerprint(file);
    return stem;
}

// One placement: the source's format and length, the stem's start frame in the song, and the
// song's length, which sets the output's size.
struct PlacementCase {
    const char* name;
    WAVFormat format;
    std::uint64_t frames;
    std::int64_t start;
    std::int64_t songFrames;
};

class StemPlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(StemPlacement, AudioSitsAtItsStartFrameInsideSilence) {
    const auto& c = GetParam();
    TempDir dir;
    const auto stem = stemFile(dir / "source.wav", c.format, c.frames, c.start);
    // The source is read before the write so its payload can be compared byte for byte afterwards.
    const auto source = readFile(stem.source);
    const auto url = dir / "out.wav";
    const auto returned = writeStem(stem, url, c.songFrames);

    const auto bytes = readFile(url);
    // Float output carries the fmt extension and the fact chunk, so its audio starts at 58; PCM
    // audio starts at 44.
    const std::size_t header = c.format.audioFormat == 3 ? 58 : 44;
    const std::size_t dataSize = c.songFrames * c.format.blockAlign;
    // The output spans the whole song, not just the stem: the header, song frames × block align,
    // and one pad byte when that is odd. For OddPayloadEndingOnTheLastFrame, 5 frames × 3 = 15
    // bytes, so the file is 44 + 15 + 1 = 60 bytes.
    ASSERT_EQ(bytes.size(), header + dataSize + dataSize % 2);
    const auto expectedHeader = waveHeader(c.format.audioFormat, c.format.channels, c.format.sampleRate,
                                           c.format.bitsPerSample, c.songFrames);
    EXPECT_EQ(bytes.substr(0, header), std::string(expectedHeader.begin(), expectedHeader.end()));
    // The audio starts start × block align bytes into the data; for Stereo24At480 that is 44 + 480
    // × 6 = 2924. In the odd case the payload runs from 50 to 59, leaving only the pad byte after
    // it.
    const std::size_t from = header + c.start * c.format.blockAlign;
    const std::size_t to = from + stem.payloadBytes;
    EXPECT_TRUE(allZero(bytes, header, from));
    // The expected payload is taken from byte 44 of the source file.
    EXPECT_EQ(bytes.substr(from, to - from), source.substr(44, stem.payloadBytes));
    EXPECT_TRUE(allZero(bytes, to, bytes.size()));
    // Computed from the bytes as laid out, never read back: it must still be the file's digest.
    EXPECT_EQ(returned, fingerprint(url));
    // writeStem must leave the source as it was: it still hashes to the recorded digest.
    EXPECT_EQ(fingerprint(stem.source), *stem.sha256);
}

// LargerThanOneCopyPiece carries 200000 × 8 = 1600000 payload bytes, starting 7 × 8 = 56 bytes
// into the data.
INSTANTIATE_TEST_SUITE_P(
    Layouts, StemPlacement,
    ::testing::Values(PlacementCase{"Stereo24At480", test::pcmFormat(2, 48000, 24), 1000, 480, 48000},
                      PlacementCase{"FloatMonoAfterFactChunk", test::floatFormat(1, 48000), 300, 100, 1000},
                      PlacementCase{"OddPayloadEndingOnTheLastFrame", test::pcmFormat(1, 48000, 24), 3, 2, 5},
                      PlacementCase{"WholeSong", test::pcmFormat(2, 44100, 16), 441, 0, 441},
                      PlacementCase{"LargerThanOneCopyPiece", test::pcmFormat(2, 48000, 32), 200000, 7,
                                    200010}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WriteStem, UnconfirmedStemIsRefused) {
    TempDir dir;
    auto stem = stemFile(dir / "drums.wav", test::pcmFormat(1, 48000, 16), 10, 0);
    // Without a start frame the stem is unconfirmed; the same localized message comes back when
    // the fingerprint is missing instead.
    stem.startFrame.reset();
    EXPECT_EQ(messageOf([&] { writeStem(stem, dir / "out.wav", 10); }), "drums.wav尚未確認。");
    stem.startFrame = 0;
    stem.sha256.reset();
    EXPECT_EQ(messageOf([&] { writeStem(stem, dir / "out.wav", 10); }), "drums.wav尚未確認。");
    // Neither refusal may leave an output file behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "out.wav"));
}

TEST(WriteStem, SourceChangedOrShortenedAfterLoadingIsRefusedBeforeTheOutputExists) {
    TempDir dir;
    const auto stem = stemFile(dir / "bass.wav", test::pcmFormat(1, 48000, 16), 100, 0);
    auto bytes = readFile(stem.source);
    // Flips the lowest bit of byte 60, which lies in the audio after the 44-byte header, and keeps
    // the file's length.
    const std::string changed = bytes.substr(0, 60) + static_cast<char>(bytes[60] ^ 1) + bytes.substr(61);
    // Both a source two bytes shorter and one with a flipped bit must be caught before any output
    // is created.
    for (const auto& content : {bytes.substr(0, bytes.size() - 2), changed}) {
        test::writeFile(stem.source, content);
        EXPECT_EQ(messageOf([&] { writeStem(stem, dir / "out.wav", 100); }),
                  "bass.wav已變更。請先另存尚未儲存的調整，再重新載入工作單。");
        EXPECT_FALSE(std::filesystem::exists(dir / "out.wav"));
    }
}

// A source found in the state recorded when its fingerprint was taken is not hashed again before
// the copy; the copy's own fingerprint is still compared. A stem whose recorded fingerprint is
// wrong shows which pass ran: the one before the copy, or only the one during it.
TEST(WriteStem, RecordedStateSavesTheHashingBeforeTheCopyButNotTheCheckDuringIt) {
    TempDir dir;
    auto stem = stemFile(dir / "bass.wav", test::pcmFormat(1, 48000, 16), 100, 0);
    // A recorded digest that differs from the file's real one, paired with the file's current
    // state as the recorded state.
    stem.sha256 = std::string(64, '0');
    // identityAt records the source's state as it is now, so the check before the copy finds it
    // unchanged and skips hashing; only the copy's own digest then shows the mismatch, with the
    // during-export message.
    stem.fingerprinted = identityAt(stem.source);
    EXPECT_EQ(messageOf([&] { writeStem(stem, dir / "recorded.wav", 100); }),
              "bass.wav匯出中已變更，請重新載入。");

    stem.fingerprinted->changed.tv_nsec ^= 1;  // the file's state is no longer the recorded one
    // The state now differs, so the source is hashed before the copy. The wrong digest is found
    // there, and the refusal comes before the output exists.
    EXPECT_EQ(messageOf([&] { writeStem(stem, dir / "moved.wav", 100); }),
              "bass.wav已變更。請先另存尚未儲存的調整，再重新載入工作單。");
    EXPECT_FALSE(std::filesystem::exists(dir / "moved.wav"));
}

TEST(WriteStem, SourceEndingBeforeThePayloadIsCopiedFails) {
    TempDir dir;
    // The fingerprint still matches, but the recorded payload runs past the end of the file.
    auto stem = stemFile(dir / "keys.wav", test::pcmFormat(1, 48000, 16), 100, 0);
    // Twenty frames more than the file holds. 120 frames still fit in the song's 200, so the
    // failure comes from the read that ends early.
    stem.payloadBytes += 40;
    EXPECT_EQ(messageOf([&] { writeStem(stem, dir / "out.wav", 200); }), "讀取「keys.wav」時音訊提早結束。");
}

TEST(WriteStem, SourceChangedWhileCopyingFails) {
    TempDir dir;
    // More audio than one block of the output, so the first block is written while the copy reads on.
    const auto stem = stemFile(dir / "vox.wav", test::pcmFormat(1, 48000, 16), 600000, 0);
    // Another program appends to the source as soon as the copy writes audio into the output.
    auto calls = WriteCalls::system();
    bool appended = false;
    // Installed in place of the system pwrite. offset + size past 44 means the write reaches the
    // data area.
    calls.pwrite = [&](int descriptor, const void* bytes, size_t size, off_t offset) {
        // std::exchange sets appended and returns its old value, so the source grows only on the
        // first such write.
        if (offset + static_cast<off_t>(size) > 44 && !std::exchange(appended, true))
            test::writeFile(stem.source, readFile(stem.source) + "more");
        // Every write is still passed through, so the output is built as normal.
        return ::pwrite(descriptor, bytes, size, offset);
    };
    // ScopedWriteCalls routes the writer's writes through calls for this scope.
    ScopedWriteCalls scoped(calls);
    EXPECT_EQ(messageOf([&] { writeStem(stem, dir / "out.wav", 600000); }),
              "vox.wav匯出中已變更，請重新載入。");
    // Shows that the hook ran, so the refusal comes from the change made during the copy.
    EXPECT_TRUE(appended);
}

TEST(WriteStem, OutputThatExistsIsNotReplaced) {
    TempDir dir;
    const auto stem = stemFile(dir / "bass.wav", test::pcmFormat(1, 48000, 16), 10, 0);
    test::writeFile(dir / "out.wav", "keep");
    // writeStem meets the same refusal as openWave, and the existing file keeps its content.
    EXPECT_EQ(messageOf([&] { writeStem(stem, dir / "out.wav", 10); }),
              std::string("Could not create \"out.wav\": ") + std::strerror(EEXIST) + ".");
    EXPECT_EQ(readFile(dir / "out.wav"), "keep");
}

TEST(ClickSounds, SamplesAt48000) {
    // 600 samples at 48000 and 551 at 44100 equal the rate divided by 80, rounded down; a rate of
    // 80 gives one sample and 79 gives none.
    const auto sounds = clickSounds(48000);
    ASSERT_EQ(sounds.normal.size(), 600u);
    ASSERT_EQ(sounds.accented.size(), 600u);
    EXPECT_EQ(sounds.normal[0], 0);
    EXPECT_EQ(std::vector<std::int16_t>(sounds.normal.begin() + 1, sounds.normal.begin() + 5),
              (std::vector<std::int16_t>{25, 101, 224, 390}));
    EXPECT_EQ(sounds.normal[12], 2280);
    EXPECT_EQ(std::vector<std::int16_t>(sounds.accented.begin() + 1, sounds.accented.begin() + 5),
              (std::vector<std::int16_t>{69, 269, 581, 977}));
    // Past the 48-sample attack; negative values are cut towards zero.
    EXPECT_EQ(sounds.normal[43], -4464);
    EXPECT_EQ(sounds.normal[44], -3738);
    EXPECT_EQ(sounds.accented[44], 2618);
}

TEST(ClickSounds, SamplesAt44100HaveA44SampleAttack) {
    const auto sounds = clickSounds(44100);
    ASSERT_EQ(sounds.normal.size(), 551u);
    ASSERT_EQ(sounds.accented.size(), 551u);
    EXPECT_EQ(sounds.normal[1], 30);
    EXPECT_EQ(sounds.normal[43], -1231);
    EXPECT_EQ(sounds.normal[44], -114);  // 44/45 of this with a 45-sample attack
    EXPECT_EQ(sounds.normal[45], 1024);
    EXPECT_EQ(sounds.accented[1], 81);
    EXPECT_EQ(sounds.accented[44], -7710);
}

TEST(ClickSounds, RatesBelow80HaveNoSound) {
    EXPECT_TRUE(clickSounds(79).normal.empty());
    EXPECT_TRUE(clickSounds(79).accented.empty());
    // 80 is the lowest rate that yields a sample: 80 / 80 = 1.
    EXPECT_EQ(clickSounds(80).normal.size(), 1u);
}

TEST(WriteClick, EachClickIsCutWhereTheNextBeginsOrTheSongEnds) {
    TempDir dir;
    const auto url = dir / "click.wav";
    const auto sounds = clickSounds(48000);
    // A 1200-frame song with an accented click at 0, a normal one at 300 and an accented one at
    // 1000.
    const auto returned = writeClick(url, 1200, 48000, {{0, true}, {300, false}, {1000, true}});
    const auto bytes = readFile(url);
    // 1200 mono 16-bit frames give 2400 data bytes after the 44-byte header.
    ASSERT_EQ(bytes.size(), 44u + 2400u);
    const auto header = waveHeader(1, 1, 48000, 16, 1200);
    EXPECT_EQ(bytes.substr(0, 44), std::string(header.begin(), header.end()));
    // The first click is cut at frame 300, where the next one begins, after 300 of its 600
    // samples.
    for (std::size_t i = 0; i < 300; ++i) ASSERT_EQ(sampleAt(bytes, i), sounds.accented[i]) << i;
    // The click at 300 has room for all 600 samples and ends at frame 900.
    for (std::size_t i = 0; i < 600; ++i) ASSERT_EQ(sampleAt(bytes, 300 + i), sounds.normal[i]) << i;
    // Frames 900 to 999 are silence between the second click's end and the third click's start.
    EXPECT_TRUE(allZero(bytes, 44 + 2 * 900, 44 + 2 * 1000));
    // The last click starts 200 frames before the song's end and keeps only those 200 samples.
    for (std::size_t i = 0; i < 200; ++i) ASSERT_EQ(sampleAt(bytes, 1000 + i), sounds.accented[i]) << i;
    EXPECT_EQ(returned, fingerprint(url));
}

TEST(WriteClick, EmptySongGivesTheBareHeader) {
    TempDir dir;
    const auto url = dir / "click.wav";
    // No frames and no clicks: only a header, with a data size of 0 and a RIFF size of 36.
    const auto returned = writeClick(url, 0, 48000, {});
    const auto bytes = readFile(url);
    ASSERT_EQ(bytes.size(), 44u);
    EXPECT_EQ(le32(bytes, 4), 36u);
    EXPECT_EQ(le32(bytes, 40), 0u);
    EXPECT_EQ(returned, fingerprint(url));
}

// A click list that writeClick must refuse, with the song length and rate it is given.
struct UnplaceableCase {
    const char* name;
    std::int64_t frames, rate;
    std::vector<Click> positions;
};

class UnplaceableClicks : public ::testing::TestWithParam<UnplaceableCase> {};

TEST_P(UnplaceableClicks, FailWithTheAdjacentClickMessage) {
    test::ScopedLanguage language("en");
    TempDir dir;
    const auto& c = GetParam();
    EXPECT_EQ(messageOf([&] { writeClick(dir / "click.wav", c.frames, c.rate, c.positions); }),
              "Two clicks lie too close together to be told apart at this sample rate.");
}

// Frames must strictly increase and lie inside the song. Each of these fails: a repeated frame, a
// click at frame 48000 of a 48000-frame song, one past that, any click in an empty song, a later
// click at an earlier frame, and a rate too low to have a click sound.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnplaceableClicks,
    ::testing::Values(UnplaceableCase{"SameFrame", 48000, 48000, {{100, true}, {100, false}}},
                      UnplaceableCase{"AtTheSongsEnd", 48000, 48000, {{0, true}, {48000, false}}},
                      UnplaceableCase{"PastTheSongsEnd", 48000, 48000, {{48001, false}}},
                      UnplaceableCase{"InsideEmptySong", 0, 48000, {{0, true}}},
                      UnplaceableCase{"BackwardsInTime", 48000, 48000, {{500, true}, {100, false}}},
                      UnplaceableCase{"RateBelow80", 100, 79, {{0, true}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace oravi
