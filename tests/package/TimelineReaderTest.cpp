/*
 * Checks TimelineReader against real WAV stems written to a temporary directory. Each test builds
 * a PlaybackTimeline of songs and clips, opens a reader at a start frame and compares the
 * interleaved float blocks it returns. Each frame holds outputChannels port lanes followed by two
 * front-of-house lanes; port n fills lane n − 1. Clips marked foh also mix into the last two
 * lanes, and a mono one goes to both at minusThreeDecibels. Other tests cover sample decoding and
 * clamping, the song floor taken from the start frame, clip edges, how long files stay open, and
 * the localized errors for missing, truncated or formatless stems.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

#include "base/Messages.h"
#include "package/TimelineReader.h"
#include "support/Environment.h"
#include "support/TempDir.h"
#include "support/WAVBuilder.h"
#include "wav/WAVFileHeaderReader.h"

namespace oravi {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::TempDir;

// Gain the tests expect on each front-of-house lane for a mono foh clip; it is the float nearest
// 1/√2.
constexpr float minusThreeDecibels = 0.70710677f;

// A 48 kHz 16-bit stem of interleaved values, so every expected sample is value / 32768 exactly.
fs::path writePCM16(const fs::path& file, std::uint16_t channels,
                    const std::vector<std::int16_t>& interleaved) {
    Bytes data;
    // Casting a negative int16 to uint16 keeps its two's-complement bits, so −1 is stored as
    // 0xFFFF.
    for (const auto value : interleaved) test::appendLE16(data, static_cast<std::uint16_t>(value));
    test::writeFile(file, test::WAVBuilder().fmt(test::pcmFormat(channels, 48000, 16)).data(data).build());
    return file;
}

// Mono stem holding the same value in every frame; the tests use 0x4000, which reads back as 0.5,
// and 0x2000, which reads back as 0.25.
fs::path writeConstant(const fs::path& file, std::int16_t value, std::size_t frames) {
    return writePCM16(file, 1, std::vector<std::int16_t>(frames, value));
}

// Expected reader output for a 16-bit sample: −32768 gives −1 exactly, and 32767 gives a value
// just below 1.
float pcm16(std::int16_t value) { return static_cast<float>(value) / 32768.0f; }

PlaybackTimeline::Clip clip(const fs::path& file, std::int64_t from, std::int64_t until,
                            std::vector<std::int64_t> ports, bool foh) {
    PlaybackTimeline::Clip clip;
    clip.url = file;
    clip.from = from;
    clip.until = until;
    // The header is read only when the file exists, so a clip for an absent file keeps a default
    // audio description; the missing-file and no-format tests rely on this.
    if (fs::exists(file)) clip.audio = WAVFileHeaderReader::read(file).result;
    clip.ports = std::move(ports);
    clip.foh = foh;
    return clip;
}

ShowManifest::Entry song(std::int64_t start, std::int64_t end) {
    ShowManifest::Entry entry;
    entry.startFrame = start;
    entry.endFrame = end;
    return entry;
}

PlaybackTimeline timeline(std::vector<ShowManifest::Entry> songs, std::vector<PlaybackTimeline::Clip> clips,
                          std::int64_t outputChannels) {
    PlaybackTimeline timeline;
    // Matches the 48 kHz rate that every stem helper writes.
    timeline.manifest.sampleRate = 48000;
    timeline.manifest.setlist = std::move(songs);
    timeline.clips = std::move(clips);
    timeline.outputChannels = outputChannels;
    return timeline;
}

// Returns the what() text of a thrown std::exception, or a fixed marker if nothing was thrown, so
// a mismatch prints readably in EXPECT_EQ.
std::string failureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "(no failure)";
}

TEST(TimelineReader, RoutesEachClipChannelToItsPortAndFOHToTheFrontOfHouseLanes) {
    TempDir dir;
    constexpr int frames = 16;
    std::vector<std::int16_t> mono, iem, foh;
    for (int i = 0; i < frames; ++i) {
        mono.push_back(static_cast<std::int16_t>((i + 1) * 1000));
        iem.push_back(static_cast<std::int16_t>(-(i + 1) * 100));
        iem.push_back(static_cast<std::int16_t>((i + 1) * 50));
        foh.push_back(static_cast<std::int16_t>((i + 1) * 7));
        foh.push_back(static_cast<std::int16_t>(-(i + 1) * 11));
    }
    // Ports 1 to 8 in use: lanes 0–7 are the ports, 8 and 9 the front-of-house pair.
    TimelineReader reader(timeline({song(0, frames)},
                                   {clip(writePCM16(dir / "bass.wav", 1, mono), 0, frames, {3}, true),
                                    clip(writePCM16(dir / "keys.wav", 2, iem), 0, frames, {5, 6}, false),
                                    clip(writePCM16(dir / "drums.wav", 2, foh), 0, frames, {1, 2}, true)},
                                   8),
                          0);
    // Eight ports plus the two front-of-house lanes.
    ASSERT_EQ(reader.timeline().lanes(), 10);
    // Starting three frames into the clips checks where each read begins in the file.
    const auto block = reader.read(3, 10);
    // 10 frames × 10 lanes.
    ASSERT_EQ(block.size(), 100u);
    for (int f = 0; f < 10; ++f) {
        const int i = f + 3;
        const float* lane = block.data() + f * 10;
        const float m = pcm16(mono[i]);
        // Drums is a stereo foh clip on ports 1 and 2, so its channels land unchanged in lanes 0
        // and 1.
        EXPECT_EQ(lane[0], pcm16(foh[2 * i])) << f;
        EXPECT_EQ(lane[1], pcm16(foh[2 * i + 1])) << f;
        EXPECT_EQ(lane[2], m) << f;
        // No clip uses port 4.
        EXPECT_EQ(lane[3], 0.0f) << f;
        EXPECT_EQ(lane[4], pcm16(iem[2 * i])) << f;
        EXPECT_EQ(lane[5], pcm16(iem[2 * i + 1])) << f;
        EXPECT_EQ(lane[6], 0.0f) << f;
        EXPECT_EQ(lane[7], 0.0f) << f;
        // Only foh clips reach these lanes. For f = 0 (i = 3): mono[3] = 4000 gives 0.12207 ×
        // 0.70711 = 0.08632, plus foh[6] = 28 giving 0.00085, for 0.08717. Keys is not foh, so it
        // adds nothing here. FLOAT_EQ allows for rounding in the mix.
        EXPECT_FLOAT_EQ(lane[8], m * minusThreeDecibels + pcm16(foh[2 * i])) << f;
        EXPECT_FLOAT_EQ(lane[9], m * minusThreeDecibels + pcm16(foh[2 * i + 1])) << f;
    }
}

TEST(TimelineReader, MonoFOHClipAloneGoesToItsPortAtUnityAndBothFOHLanesAtMinusThreeDecibels) {
    TempDir dir;
    TimelineReader reader(
        timeline({song(0, 4)}, {clip(writeConstant(dir / "bass.wav", 0x4000, 4), 0, 4, {3}, true)}, 8), 0);
    // One frame at frame 0 yields 10 floats. 0x4000 = 16384 reads as 0.5 on lane 2 (port 3).
    const auto block = reader.read(0, 1);
    const std::vector<float> expected{
        0, 0, 0.5f, 0, 0, 0, 0, 0, 0.5f * minusThreeDecibels, 0.5f * minusThreeDecibels};
    EXPECT_EQ(block, expected);
    // Pins the mixed value to a literal, so a gain that drifted from minusThreeDecibels would show
    // here too.
    EXPECT_EQ(0.5f * minusThreeDecibels, 0.353553385f);
}

// One decoding case: the stored little-endian sample bytes, its format, and the float the reader
// must produce. The name labels the test instance.
struct Decoding {
    const char* name;
    WAVFormat format;
    Bytes sample;
    float expected;
};

// gtest calls this to print a parameter, so failures show the case name instead of raw bytes.
void PrintTo(const Decoding& decoding, std::ostream* out) { *out << decoding.name; }

Bytes floatBytes(float value) {
    Bytes bytes(4);
    // Copies the float's in-memory bytes, which is the layout the float cases store in the stem.
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

// Integer cases divide by 2^(bits−1), e.g. 0x40000000 / 2^31 = 0.5. Float cases pass through
// inside ±8 and are clamped to ±8 beyond it. NaN and both infinities read as 0 rather than being
// clamped.
const Decoding decodings[] = {
    {"Int16Minimum", test::pcmFormat(1, 48000, 16), {0x00, 0x80}, -1.0f},
    {"Int16Maximum", test::pcmFormat(1, 48000, 16), {0xFF, 0x7F}, 32767.0f / 32768.0f},
    {"Int16MinusOne", test::pcmFormat(1, 48000, 16), {0xFF, 0xFF}, -1.0f / 32768.0f},
    {"Int24Maximum", test::pcmFormat(1, 48000, 24), {0xFF, 0xFF, 0x7F}, 8388607.0f / 8388608.0f},
    {"Int24Minimum", test::pcmFormat(1, 48000, 24), {0x00, 0x00, 0x80}, -1.0f},
    {"Int24Small", test::pcmFormat(1, 48000, 24), {0x01, 0x00, 0x00}, 1.0f / 8388608.0f},
    {"Int32Minimum", test::pcmFormat(1, 48000, 32), {0x00, 0x00, 0x00, 0x80}, -1.0f},
    {"Int32Half", test::pcmFormat(1, 48000, 32), {0x00, 0x00, 0x00, 0x40}, 0.5f},
    {"FloatInRange", test::floatFormat(1, 48000), floatBytes(-0.25f), -0.25f},
    {"FloatAboveEight", test::floatFormat(1, 48000), floatBytes(12.5f), 8.0f},
    {"FloatBelowMinusEight", test::floatFormat(1, 48000), floatBytes(-12.5f), -8.0f},
    {"FloatEightExactly", test::floatFormat(1, 48000), floatBytes(8.0f), 8.0f},
    {"FloatNaN", test::floatFormat(1, 48000), floatBytes(std::numeric_limits<float>::quiet_NaN()), 0.0f},
    {"FloatInfinity", test::floatFormat(1, 48000), floatBytes(std::numeric_limits<float>::infinity()), 0.0f},
    {"FloatMinusInfinity", test::floatFormat(1, 48000), floatBytes(-std::numeric_limits<float>::infinity()),
     0.0f},
};

class SampleDecoding : public testing::TestWithParam<Decoding> {};

TEST_P(SampleDecoding, ReadsTheStoredSampleAsFullScaleFloat) {
    const auto& c = GetParam();
    TempDir dir;
    const auto file = dir / "stem.wav";
    test::writeFile(file, test::WAVBuilder().fmt(c.format).data(c.sample).build());
    // A one-frame, non-foh clip on port 1 with one output channel gives 3 lanes, and the sample
    // lands in block[0].
    TimelineReader reader(timeline({song(0, 1)}, {clip(file, 0, 1, {1}, false)}, 1), 0);
    const auto block = reader.read(0, 1);
    ASSERT_EQ(block.size(), 3u);
    EXPECT_EQ(block[0], c.expected);
    // Spells out the NaN cases, where a NaN in block[0] could otherwise slip past the equality
    // check unnoticed.
    EXPECT_FALSE(std::isnan(block[0]));
    // audioFormat 3 is the WAVE tag for IEEE float. This checks the free function against the same
    // expectation the full read path met.
    EXPECT_EQ(decodeSample(c.sample.data(), c.format.bitsPerSample, c.format.audioFormat == 3), c.expected);
}

// Each instance is named after its case; gtest requires these names to be alphanumeric or
// underscores.
INSTANTIATE_TEST_SUITE_P(Encodings, SampleDecoding, testing::ValuesIn(decodings),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TimelineReader, Int24MaximumStaysBelowFullScale) {
    const std::uint8_t sample[] = {0xFF, 0xFF, 0x7F};
    // 8388607 / 8388608 = 1 − 2^−23 is exact in a float, so the result must not round up to 1.
    EXPECT_LT(decodeSample(sample, 24, false), 1.0f);
}

// Songs A (0–1000, foh on port 1, iem on port 2 cut at 900) and B (900–1900, foh on port 3).
class OverlappingSongs : public testing::Test {
protected:
    // Declared before show so it is constructed first; show's initializer writes its stems into
    // it.
    TempDir dir;
    // Three ports plus two front-of-house lanes gives five lanes per frame. A's stems read 0.5 and
    // B's read 0.25.
    PlaybackTimeline show =
        timeline({song(0, 1000), song(900, 1900)},
                 {clip(writeConstant(dir / "a-foh.wav", 0x4000, 1000), 0, 1000, {1}, true),
                  clip(writeConstant(dir / "a-iem.wav", 0x4000, 1000), 0, 900, {2}, false),
                  clip(writeConstant(dir / "b-foh.wav", 0x2000, 1000), 900, 1900, {3}, true)},
                 3);
};

TEST_F(OverlappingSongs, FloorIsTheStartOfTheSongHoldingTheStartingFrame) {
    // 950 lies in both songs, and the floor is B's start, 900. 899 lies only in A. −1 and 1900 lie
    // in no song, since a song's end frame is outside it, and both give 0.
    EXPECT_EQ(TimelineReader(show, 950).floor(), 900);
    EXPECT_EQ(TimelineReader(show, 899).floor(), 0);
    EXPECT_EQ(TimelineReader(show, -1).floor(), 0);
    EXPECT_EQ(TimelineReader(show, 1900).floor(), 0);
}

TEST_F(OverlappingSongs, ReaderStartedInsideTheOverlapSkipsTheEarlierSongsFOHClips) {
    TimelineReader fromOverlap(show, 950);
    const auto block = fromOverlap.read(950, 10);
    for (int f = 0; f < 10; ++f) {
        // A's foh clip starts at 0, before the floor of 900, so it adds nothing here even though
        // frame 950 is inside it.
        EXPECT_EQ(block[f * 5 + 0], 0.0f) << f;  // A's foh clip still runs here but is before the floor
        EXPECT_EQ(block[f * 5 + 1], 0.0f) << f;  // A's iem clip was cut at 900
        EXPECT_EQ(block[f * 5 + 2], 0.25f) << f;
    }
    // Only B's stem was opened.
    EXPECT_EQ(fromOverlap.openFileCount(), 1u);

    TimelineReader fromStart(show, 0);
    const auto whole = fromStart.read(950, 10);
    EXPECT_EQ(whole[0], 0.5f);
    EXPECT_EQ(whole[1], 0.0f);
    EXPECT_EQ(whole[2], 0.25f);
    // Both foh clips are mono, so the left front-of-house lane is (0.5 + 0.25) × 0.70711 =
    // 0.53033.
    EXPECT_FLOAT_EQ(whole[3], (0.5f + 0.25f) * minusThreeDecibels);
}

TEST_F(OverlappingSongs, InEarClipStopsExactlyAtItsCut) {
    TimelineReader reader(show, 0);
    // Reads frames 898 to 901. A clip covers frames from its start up to, but not including, its
    // end.
    const auto block = reader.read(898, 4);
    EXPECT_EQ(block[0 * 5 + 1], 0.5f);
    EXPECT_EQ(block[1 * 5 + 1], 0.5f);
    EXPECT_EQ(block[2 * 5 + 1], 0.0f);
    EXPECT_EQ(block[2 * 5 + 2], 0.25f);
    // B's clip starts at 900, so it is silent at frame 899.
    EXPECT_EQ(block[1 * 5 + 2], 0.0f);
}

// The clip's file does not exist, so touching it would fail the read.
TEST(TimelineReader, BlocksThatOnlyTouchAClipsEdgesDoNotReadIt) {
    TempDir dir;
    auto missing = clip(dir / "missing.wav", 100, 200, {1}, false);
    // clip() left no audio description because the file is absent, so the format and data offset
    // are set by hand to make the clip readable up to the open.
    missing.audio.format = test::pcmFormat(1, 48000, 16);
    missing.audio.dataOffset = 44;
    TimelineReader reader(timeline({song(0, 200)}, {missing}, 1), 0);
    // Frames 90 to 99 end just before the clip's first frame, 100; 10 frames × 3 lanes give 30
    // zeros.
    EXPECT_EQ(reader.read(90, 10), std::vector<float>(30, 0.0f));   // ends exactly at from
    EXPECT_EQ(reader.read(200, 10), std::vector<float>(30, 0.0f));  // starts exactly at until
    EXPECT_EQ(reader.openFileCount(), 0u);
    test::ScopedLanguage en("en");
    const auto message = "Could not read \"" + (dir / "missing.wav").string() + "\".";
    // Frames 91 to 100 include frame 100, so the reader opens the file and fails with the message
    // naming its path.
    EXPECT_EQ(failureOf([&] { reader.read(91, 10); }), message);
    // Frames 199 to 208 include the clip's last frame, 199.
    EXPECT_EQ(failureOf([&] { reader.read(199, 10); }), message);
}

TEST(TimelineReader, KeepsAFileOpenAcrossReadsAndClosesItAfterTheClipsEnd) {
    TempDir dir;
    const auto file = writeConstant(dir / "bass.wav", 0x2000, 100);
    TimelineReader reader(timeline({song(0, 100)}, {clip(file, 0, 100, {1}, false)}, 1), 0);
    EXPECT_EQ(reader.read(0, 10)[0], 0.25f);
    EXPECT_EQ(reader.openFileCount(), 1u);

    // A new file under the same name: a reader that reopened would now read 0.5.
    fs::remove(file);
    // The reader still holds the removed file open, so it keeps reading the old samples.
    writeConstant(file, 0x4000, 100);
    EXPECT_EQ(reader.read(10, 10)[0], 0.25f);
    EXPECT_EQ(reader.openFileCount(), 1u);

    // The block starts at the clip's end, so nothing is read and the open file is released.
    EXPECT_EQ(reader.read(100, 10), std::vector<float>(30, 0.0f));
    EXPECT_EQ(reader.openFileCount(), 0u);
    // Reading earlier frames again opens the file by name once more.
    EXPECT_EQ(reader.read(20, 10)[0], 0.5f);  // reopened: the new file
}

TEST(TimelineReader, StemTruncatedAfterLoadingEndsEarlyNamingTheFile) {
    TempDir dir;
    const auto file = writeConstant(dir / "bass.wav", 0x2000, 1000);
    TimelineReader reader(timeline({song(0, 1000)}, {clip(file, 0, 1000, {1}, false)}, 1), 0);
    const auto dataOffset = *reader.timeline().clips[0].audio.dataOffset;
    // Cuts the data to 500 16-bit mono frames, so frames 500 and later are gone.
    fs::resize_file(file, dataOffset + 500 * 2);
    // Frames 400 to 499 are still present: 100 frames × 3 lanes.
    EXPECT_EQ(reader.read(400, 100).size(), 300u);  // still inside what is left
    // The whole path: every song has its "bass.wav".
    for (const auto& [language, message] :
         {std::pair{"en", file.string() + " ended early."}, std::pair{"zh", file.string() + "讀取不足。"}}) {
        test::ScopedLanguage scope(language);
        EXPECT_EQ(failureOf([&] { reader.read(450, 100); }), message);  // runs past the end
        EXPECT_EQ(failureOf([&] { reader.read(700, 100); }), message);  // starts past the end: nothing read
    }
}

TEST(TimelineReader, ClipWithoutFormatCannotBeRead) {
    TempDir dir;
    TimelineReader reader(timeline({song(0, 10)}, {clip(dir / "none.wav", 0, 10, {1}, false)}, 1), 0);
    for (const auto& [language, message] :
         {std::pair{"en", "Could not read the audio."}, std::pair{"zh", "無法讀取音訊。"}}) {
        test::ScopedLanguage scope(language);
        // The stem was never written, so the clip has no format, and the message names no file.
        EXPECT_EQ(failureOf([&] { reader.read(0, 10); }), message);
    }
}

}  // namespace
}  // namespace oravi
