/*
 * Tests measureStem and levelWarnings on generated WAV files. For each generated signal the
 * English warnings, the clip count and the first clip time must match exactly, and the integrated
 * loudness and true peak are compared with FFmpeg when it is installed. Further cases check which
 * stored codes count as full scale in each sample format, the refusal of a stem in padded 24-bit
 * containers, that a fingerprinted stem is measured only while its bytes are still the loaded
 * ones, and that a truncated file fails naming it.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <numbers>

#include "base/FileIdentity.h"
#include "base/Fingerprint.h"
#include "levels/FFmpegLoudness.h"
#include "levels/LevelMeter.h"
#include "levels/LevelStems.h"
#include "levels/LevelWarnings.h"
#include "support/Environment.h"
#include "support/TempDir.h"
#include "support/WAVBuilder.h"
#include "wav/WAVFileHeaderReader.h"

namespace oravi {
namespace {

using test::stemOf;

// For example, at 1000 Hz and 48000 frames a second one period spans 48 frames.
double sine(double amplitude, double hertz, std::uint32_t rate, std::uint64_t frame) {
    return amplitude * std::sin(2.0 * std::numbers::pi * hertz * static_cast<double>(frame) / rate);
}

struct Signal {
    std::string name;
    WAVFormat format;
    double seconds;
    test::SampleFunction sample;
    // Expected results of measuring the signal: the warnings, the clipped sample count and the
    // time of the first clip.
    std::vector<std::string> warnings;  // English, in order
    std::int64_t clippedSamples = 0;
    std::optional<double> firstClipSeconds;
};

std::vector<Signal> signals() {
    return {
        {"sine_minus20dBFS_1kHz",
         test::pcmFormat(2, 48000, 24),
         4,
         [](std::uint64_t f, std::uint16_t) { return sine(0.1, 1000, 48000, f); },
         {},
         0,
         std::nullopt},
        // Two half-second bursts of a 100 Hz square at full scale, silence around them.
        {"square_bursts_that_clip",
         test::pcmFormat(1, 48000, 16),
         4,
         [](std::uint64_t f, std::uint16_t) {
             // Frames 48000 to 71999 (1.0 to 1.5 s) and 120000 to 143999 (2.5 to 3.0 s): 24000
             // frames each, 48000 in all, which is the expected clip count, with the first clip at
             // exactly 1.000 s.
             const bool burst = (f >= 48000 && f < 72000) || (f >= 120000 && f < 144000);
             // The sign flips every 240 frames, so one period is 480 frames, which is 100 Hz at 48
             // kHz.
             return burst ? ((f / 240) % 2 == 0 ? 1.0 : -1.0) : 0.0;
         },
         {"clipping: 48000 samples, the first at 1.000 s", "true peak above -1 dBTP"},
         48000,
         1.0},
        {"digital_silence",
         test::pcmFormat(2, 48000, 16),
         4,
         [](std::uint64_t, std::uint16_t) { return 0.0; },
         {"silent"},
         0,
         std::nullopt},
        // A hum at -80 dBFS has samples, but no block above the absolute gate.
        {"hum_below_the_gate",
         test::pcmFormat(1, 48000, 24),
         4,
         [](std::uint64_t f, std::uint16_t) { return sine(0.0001, 1000, 48000, f); },
         {"silent"},
         0,
         std::nullopt},
        // 440 Hz fits 1760 whole periods into 4 s, so channel 1's mean is 0 and channel 2's is its DC.
        {"dc_offset_on_channel_2",
         test::pcmFormat(2, 48000, 24),
         4,
         [](std::uint64_t f, std::uint16_t c) { return sine(0.1, 440, 48000, f) + (c == 1 ? 0.01 : 0.0); },
         {"DC offset of -40.0 dBFS on channel 2"},
         0,
         std::nullopt},
        {"float_96kHz_stereo",
         test::floatFormat(2, 96000),
         4,
         [](std::uint64_t f, std::uint16_t c) {
             // Channel 1's amplitude 0.9 is about -0.92 dBFS, already above the -1 dBTP ceiling,
             // so the true peak warning is expected.
             return c == 0 ? sine(0.9, 997, 96000, f) : sine(0.25, 440, 96000, f);
         },
         {"true peak above -1 dBTP"},
         0,
         std::nullopt},
    };
}

class GeneratedSignal : public ::testing::TestWithParam<Signal> {
protected:
    test::TempDir dir;
    test::ScopedLanguage english{"en"};
    ProgressTracker tracker{nullptr};

    // The frame count is seconds times rate, for example 4 × 48000 = 192000 frames.
    std::filesystem::path write() {
        const auto& signal = GetParam();
        const auto file = dir / (signal.name + ".wav");
        const auto frames = static_cast<std::uint64_t>(signal.seconds * signal.format.sampleRate);
        test::WAVBuilder().fmt(signal.format).data(signal.format, frames, signal.sample).write(file);
        return file;
    }
};

TEST_P(GeneratedSignal, WarningsFireExactlyWhereTheyShould) {
    const auto& signal = GetParam();
    const auto levels = measureStem(stemOf(write()), tracker);
    // Warnings are compared in order, as the English strings set up by the fixture's
    // ScopedLanguage.
    EXPECT_EQ(levelWarnings(levels), signal.warnings);
    EXPECT_EQ(levels.clippedSamples, signal.clippedSamples);
    EXPECT_EQ(levels.firstClipSeconds, signal.firstClipSeconds);
}

TEST_P(GeneratedSignal, LoudnessAndTruePeakAgreeWithFFmpeg) {
    const auto ffmpeg = test::ffmpegProgram();
    if (!ffmpeg) GTEST_SKIP() << "ffmpeg is not installed (scripts/setup installs it)";
    const auto file = write();
    const auto levels = measureStem(stemOf(file), tracker);
    const auto reference = test::ffmpegLoudness(*ffmpeg, file);
    ASSERT_TRUE(reference);
    // Per the reference's own note, the filter prints -70 LUFS when every block is gated, so a
    // silent measurement is compared only against the gate.
    if (isSilent(levels)) {
        // The filter prints the gate itself when nothing passes it.
        EXPECT_LE(reference->integrated, silenceGate);
    } else {
        EXPECT_NEAR(levels.integratedLoudness, reference->integrated, 0.15);
    }
    // For digital silence FFmpeg reads -inf, and the meter must also give negative infinity rather
    // than a finite floor.
    if (std::isinf(reference->truePeak)) {
        EXPECT_TRUE(std::isinf(levels.truePeak) && levels.truePeak < 0) << levels.truePeak;
    } else {
        EXPECT_NEAR(levels.truePeak, reference->truePeak, 0.3);
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, GeneratedSignal, ::testing::ValuesIn(signals()),
                         [](const auto& info) { return info.param.name; });

// The left channel is a 0.5 sine (20·log10 0.5 ≈ -6.02 dBFS) and the right one is zeros. The
// steady tone gives a loudness range near 0, 1000 Hz fits 4000 whole periods into 4 s so the left
// DC offset is near 0, and the right one is exactly 0.
TEST(LevelMeter, ReadsTheSignalItWasGiven) {
    test::TempDir dir;
    ProgressTracker tracker(nullptr);
    const auto format = test::pcmFormat(2, 48000, 24);
    test::WAVBuilder()
        .fmt(format)
        .data(format, 48000 * 4,
              [](std::uint64_t f, std::uint16_t c) { return c == 0 ? sine(0.5, 1000, 48000, f) : 0.0; })
        .write(dir / "left.wav");
    const auto levels = measureStem(stemOf(dir / "left.wav"), tracker);
    EXPECT_NEAR(levels.samplePeak, 20 * std::log10(0.5), 0.01);
    EXPECT_NEAR(levels.truePeak, 20 * std::log10(0.5), 0.05);
    EXPECT_NEAR(levels.loudnessRange, 0.0, 0.1);
    EXPECT_FALSE(levels.allZero);
    ASSERT_EQ(levels.dcOffset.size(), 2u);
    EXPECT_NEAR(levels.dcOffset[0], 0.0, 1e-6);
    EXPECT_EQ(levels.dcOffset[1], 0.0);
}

// Full scale as the stored codes have it: the largest positive code and its mirror clip, the most
// negative code lies beyond; float clips from ±1.0 on.
struct ClipCase {
    std::string name;
    WAVFormat format;
    // Each word is written in the format's sample width, lowest byte first.
    std::vector<std::uint32_t> words;  // stored little-endian in format's sample width
    // The expected count of clipped samples among the words.
    std::int64_t clipped;
};

class FullScale : public ::testing::TestWithParam<ClipCase> {};

// memcpy copies the float's bit pattern into an integer word without converting its value.
std::uint32_t floatWord(float value) {
    std::uint32_t word;
    std::memcpy(&word, &value, sizeof word);
    return word;
}

TEST_P(FullScale, CountsSamplesAtOrBeyondFullScale) {
    const auto& c = GetParam();
    test::TempDir dir;
    ProgressTracker tracker(nullptr);
    const auto sampleBytes = c.format.bitsPerSample / 8u;
    // Mono, so each frame is one sample. With five zero frames first, the first clip lies at frame
    // 5, which is 5/48000 s, as checked below.
    test::Bytes data(5 * sampleBytes, 0);  // five silent frames first
    for (const auto word : c.words)
        for (unsigned b = 0; b < sampleBytes; ++b) data.push_back(static_cast<std::uint8_t>(word >> (8 * b)));
    test::WAVBuilder().fmt(c.format).data(data).write(dir / "edge.wav");
    const auto levels = measureStem(stemOf(dir / "edge.wav"), tracker);
    EXPECT_EQ(levels.clippedSamples, c.clipped);
    EXPECT_EQ(levels.firstClipSeconds, 5.0 / 48000);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, FullScale,
    ::testing::Values(
        ClipCase{"pcm16", test::pcmFormat(1, 48000, 16), {0x7FFF, 0x8000, 0x8001, 0x7FFE, 0x8002}, 3},
        ClipCase{
            "pcm24", test::pcmFormat(1, 48000, 24), {0x7FFFFF, 0x800000, 0x800001, 0x7FFFFE, 0x800002}, 3},
        ClipCase{"pcm32",
                 test::pcmFormat(1, 48000, 32),
                 {0x7FFFFFFF, 0x80000000, 0x80000001, 0x7FFFFF00, 0x80000100},
                 3},
        ClipCase{
            "float",
            test::floatFormat(1, 48000),
            {floatWord(1.0f), floatWord(-1.5f), floatWord(0.99999994f), floatWord(-0.999f), floatWord(8.5f)},
            3}),
    [](const auto& info) { return info.param.name; });

TEST(LevelMeter, RefusesAStemWhoseAudioCannotBeDecoded) {
    test::TempDir dir;
    test::ScopedLanguage english("en");
    ProgressTracker tracker(nullptr);
    // 24 bits in 4-byte containers: the header reader counts frames by the padded block.
    auto format = test::pcmFormat(2, 48000, 24);
    // Packed, 2 channels of 24 bits take 6 bytes; a block of 8 makes 800 data bytes read as 100
    // frames.
    format.blockAlign = 8;
    test::WAVBuilder().fmt(format).data(test::Bytes(8 * 100, 0)).write(dir / "padded.wav");
    const auto padded = stemOf(dir / "padded.wav");
    // The stem is refused by isMeasurable as well as by measureStem, which throws naming the file.
    EXPECT_FALSE(isMeasurable(padded));
    try {
        measureStem(padded, tracker);
        FAIL() << "measured a padded stem";
    } catch (const std::exception& failure) {
        EXPECT_STREQ(failure.what(), "Could not measure the levels of \"padded.wav\".");
    }
}

// What may happen to a fingerprinted stem between loading and measuring, and whether its levels
// may still be shown as the loaded stem's.
struct ChangeAfterLoading {
    std::string name;
    // Applied to the file after the fingerprint and identity are taken and before measuring.
    // measured says whether its levels may still be shown.
    std::function<void(const std::filesystem::path& file, const std::filesystem::path& folder)> change;
    bool measured;
};

class StemChangedAfterLoading : public ::testing::TestWithParam<ChangeAfterLoading> {};

TEST_P(StemChangedAfterLoading, OnlyTheLoadedContentIsMeasured) {
    test::TempDir dir;
    test::ScopedLanguage english("en");
    ProgressTracker tracker(nullptr);
    const auto format = test::pcmFormat(1, 48000, 16);
    const auto file = dir / "bass.wav";
    test::WAVBuilder()
        .fmt(format)
        .data(format, 4800, [](std::uint64_t f, std::uint16_t) { return f % 2 ? 0.25 : -0.25; })
        .write(file);
    auto stem = stemOf(file);
    // The stem carries the content hash and file identity taken at loading; changes to times, mode
    // or identity alone still measure, changed bytes do not.
    stem.sha256 = fingerprint(file);
    stem.fingerprinted = identityAt(file);
    GetParam().change(file, dir.path());
    if (GetParam().measured) {
        // The signal alternates ±0.25 frame by frame, so the sample peak is 20·log10 0.25 ≈ -12.04
        // dBFS.
        EXPECT_NEAR(measureStem(stem, tracker).samplePeak, 20 * std::log10(0.25), 0.01);
        return;
    }
    try {
        measureStem(stem, tracker);
        FAIL() << "measured content other than the loaded one";
    } catch (const std::exception& failure) {
        EXPECT_STREQ(failure.what(), "\"bass.wav\" changed after loading. Reload the worksheet.");
    }
}

// Rewrites the file's first audio sample in place: same size, other content.
void rewriteFirstSample(const std::filesystem::path& file) {
    const auto header = WAVFileHeaderReader::read(file).result;
    std::fstream stream(file, std::ios::in | std::ios::out | std::ios::binary);
    stream.seekp(static_cast<std::streamoff>(*header.dataOffset));
    // Overwrites the two bytes of the first 16-bit sample; the file's length stays the same.
    stream.put(0x12).put(0x34);
}

INSTANTIATE_TEST_SUITE_P(
    LevelMeter, StemChangedAfterLoading,
    ::testing::Values(
        ChangeAfterLoading{"untouched", [](const auto&, const auto&) {}, true},
        ChangeAfterLoading{"touched",
                           [](const auto& file, const auto&) {
                               // Moves the modification time back by an hour while leaving the
                               // bytes alone.
                               std::filesystem::last_write_time(
                                   file, std::filesystem::last_write_time(file) - std::chrono::hours(1));
                           },
                           true},
        // What `touch` and a `chmod` that keeps the mode do: times change, content stays.
        ChangeAfterLoading{"touched_now",
                           [](const auto& file, const auto&) {
                               // A null times argument sets both access and modification time to
                               // now.
                               ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), nullptr, 0), 0);
                           },
                           true},
        ChangeAfterLoading{"chmod_to_the_same_mode",
                           [](const auto& file, const auto&) {
                               struct stat status {};
                               ASSERT_EQ(::stat(file.c_str(), &status), 0);
                               // Masking with 07777 keeps only the permission and special bits, so
                               // the mode is set to what it already was.
                               ASSERT_EQ(::chmod(file.c_str(), status.st_mode & 07777), 0);
                           },
                           true},
        ChangeAfterLoading{"same_bytes_saved_over_the_name",
                           [](const auto& file, const auto& folder) {
                               std::filesystem::copy_file(file, folder / "copy.wav");
                               // Renaming the copy over the name gives the path a different file
                               // with identical bytes.
                               std::filesystem::rename(folder / "copy.wav", file);
                           },
                           true},
        ChangeAfterLoading{"a_sample_rewritten",
                           [](const auto& file, const auto&) { rewriteFirstSample(file); }, false},
        ChangeAfterLoading{"other_audio_saved_over_the_name",
                           [](const auto& file, const auto& folder) {
                               const auto format = test::pcmFormat(1, 48000, 16);
                               // A freshly built file of the same format and length takes the name
                               // by rename, but its bytes are not the fingerprinted ones.
                               test::WAVBuilder().fmt(format).data(format, 4800).write(folder / "new.wav");
                               std::filesystem::rename(folder / "new.wav", file);
                           },
                           false}),
    [](const auto& info) { return info.param.name; });

TEST(LevelMeter, AFileCutShortAfterLoadingFailsNamingIt) {
    test::TempDir dir;
    test::ScopedLanguage english("en");
    ProgressTracker tracker(nullptr);
    const auto format = test::pcmFormat(1, 48000, 16);
    test::WAVBuilder().fmt(format).data(format, 48000).write(dir / "bass.wav");
    const auto stem = stemOf(dir / "bass.wav");
    // The stem was read at full length, 48000 frames, but the file now keeps only 1000 data bytes,
    // that is 500 samples, so reading stops early.
    std::filesystem::resize_file(dir / "bass.wav", stem.dataOffset + 1000);
    try {
        measureStem(stem, tracker);
        FAIL() << "measured a truncated stem";
    } catch (const std::exception& failure) {
        EXPECT_STREQ(failure.what(), "bass.wav ended early.");
    }
}

}  // namespace
}  // namespace oravi
