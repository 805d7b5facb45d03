// How faithful a conversion is, measured against `sox … rate -v`, the tool a user would script
// instead, on the same source and in the same way: the residual after removing the fitted sine,
// the level of sines across the band, what folds back from above the new band, and where a click
// lands.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "conform/SourceEncoding.h"
#include "conform/StemConversion.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"
#include "support/WAVBuilder.h"
#include "wav/WAVChunkReader.h"

namespace oravi {
namespace {

namespace fs = std::filesystem;

// The first channel of a WAV file as doubles in [-1, 1).
std::vector<double> samplesOf(const fs::path& file) {
    const auto text = test::readFile(file);
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    const auto walk = WAVChunkReader::parse(bytes);
    const auto& format = *walk.format;
    const auto width = format.bitsPerSample / 8u;
    std::vector<double> samples;
    for (auto at = *walk.dataOffset; at + format.blockAlign <= *walk.dataOffset + walk.dataSize;
         at += format.blockAlign) {
        const auto* sample = bytes.data() + at;
        if (format.audioFormat == 3) {
            float value;
            std::memcpy(&value, sample, 4);
            samples.push_back(value);
            continue;
        }
        std::uint32_t raw = 0;
        for (unsigned b = 0; b < width; ++b)
            raw |= static_cast<std::uint32_t>(sample[b]) << (8 * (4 - width + b));
        samples.push_back(static_cast<std::int32_t>(raw) / 2147483648.0);
    }
    return samples;
}

struct SineFit {
    double amplitude = 0;
    double residualRMS = 0;
};

// Least-squares fit of a sine of `frequency` (with any phase) over the middle of the signal, a
// quarter second in from each end, where the filters' edges have died away.
SineFit fitSine(const std::vector<double>& samples, double frequency, double rate) {
    const auto skip = static_cast<std::size_t>(rate / 4);
    double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
    for (std::size_t n = skip; n + skip < samples.size(); ++n) {
        const double phase = 2 * std::numbers::pi * frequency * static_cast<double>(n) / rate;
        const double s = std::sin(phase), c = std::cos(phase);
        ss += s * s, cc += c * c, sc += s * c, ys += samples[n] * s, yc += samples[n] * c;
    }
    const double determinant = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / determinant;
    const double b = (yc * ss - ys * sc) / determinant;
    double residual = 0;
    std::size_t count = 0;
    for (std::size_t n = skip; n + skip < samples.size(); ++n, ++count) {
        const double phase = 2 * std::numbers::pi * frequency * static_cast<double>(n) / rate;
        const double error = samples[n] - a * std::sin(phase) - b * std::cos(phase);
        residual += error * error;
    }
    return {std::hypot(a, b), std::sqrt(residual / static_cast<double>(count))};
}

double decibels(double value) { return 20 * std::log10(value); }

class ConformFidelity : public ::testing::Test {
protected:
    test::TempDir dir;

    fs::path source(const WAVFormat& format, std::uint64_t frames, const test::SampleFunction& sample) {
        const auto path = dir / ("source-" + std::to_string(++count_) + ".wav");
        test::WAVBuilder().fmt(format).data(format, frames, sample).write(path);
        return path;
    }
    fs::path ours(const fs::path& from, std::int64_t rate) {
        const auto path = dir / ("ours-" + std::to_string(++count_) + ".wav");
        convertStem(from, readSourceEncoding(from, "stem"), path, rate, "stem");
        return path;
    }
    // sox's very high quality rate conversion at the source's bit depth (like ours, it dithers a
    // 16-bit output only).
    fs::path sox(const fs::path& from, std::int64_t rate) {
        const auto path = dir / ("sox-" + std::to_string(++count_) + ".wav");
        const auto run = test::runProgram("/usr/bin/sox",
                                          {from.string(), path.string(), "rate", "-v", std::to_string(rate)});
        EXPECT_EQ(run.status, 0) << run.err;
        return path;
    }

private:
    int count_ = 0;
};

test::SampleFunction sine(double frequency, double rate, double amplitude) {
    return [=](std::uint64_t frame, std::uint16_t) {
        return amplitude * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(frame) / rate);
    };
}

TEST_F(ConformFidelity, A997HzSineKeepsItsResidualBelowMinus120dBFSAndWithinOneDecibelOfSox) {
    const auto amplitude = std::pow(10.0, -1.0 / 20);
    const auto from = source(test::pcmFormat(1, 44100, 24), 88200, sine(997, 44100, amplitude));
    const auto mine = fitSine(samplesOf(ours(from, 48000)), 997, 48000);
    const auto theirs = fitSine(samplesOf(sox(from, 48000)), 997, 48000);
    RecordProperty("residual_dBFS", std::to_string(decibels(mine.residualRMS)));
    RecordProperty("sox_residual_dBFS", std::to_string(decibels(theirs.residualRMS)));
    EXPECT_LE(decibels(mine.residualRMS), -120.0);
    EXPECT_LE(decibels(mine.residualRMS), decibels(theirs.residualRMS) + 1.0);
    EXPECT_NEAR(decibels(mine.amplitude), -1.0, 0.01);
}

TEST_F(ConformFidelity, SinesAcrossTheBandKeepTheirLevelWithinATenthOfADecibel) {
    for (const double frequency : {20.0, 1000.0, 10000.0, 20000.0}) {
        const auto from = source(test::pcmFormat(1, 44100, 24), 88200, sine(frequency, 44100, 0.5));
        const auto fit = fitSine(samplesOf(ours(from, 48000)), frequency, 48000);
        EXPECT_NEAR(decibels(fit.amplitude), decibels(0.5), 0.1) << frequency << " Hz";
    }
}

TEST_F(ConformFidelity, ATone30kHzAtMinus1dBFSFoldsBelowMinus120dBFSGoingTo44100) {
    const auto from =
        source(test::floatFormat(1, 96000), 96000 * 2, sine(30000, 96000, std::pow(10.0, -1.0 / 20)));
    const auto samples = samplesOf(ours(from, 44100));
    // Everything left in the band is what folded back (the output is float: no dither to measure).
    const auto fit = fitSine(samples, 44100 - 30000, 44100);
    double power = 0;
    const std::size_t skip = 44100 / 4;
    for (std::size_t n = skip; n + skip < samples.size(); ++n) power += samples[n] * samples[n];
    const double rms = std::sqrt(power / static_cast<double>(samples.size() - 2 * skip));
    EXPECT_LT(decibels(std::max(fit.amplitude, rms)), -120.0);
}

TEST_F(ConformFidelity, AClickOnFrame48000LandsOnFrame96000AtTwiceTheRate) {
    const auto from = source(test::pcmFormat(1, 48000, 24), 96000,
                             [](std::uint64_t frame, std::uint16_t) { return frame == 48000 ? 0.5 : 0.0; });
    const auto samples = samplesOf(ours(from, 96000));
    ASSERT_EQ(samples.size(), 192000u);
    std::size_t peak = 0;
    for (std::size_t n = 0; n < samples.size(); ++n)
        if (std::abs(samples[n]) > std::abs(samples[peak])) peak = n;
    EXPECT_EQ(peak, 96000u);
}

TEST_F(ConformFidelity, TheLengthIsTheSourceLengthScaledAndRounded) {
    // 1001 frames at 44.1 kHz are 1089.52… frames at 48 kHz: 1090.
    const auto from = source(test::pcmFormat(2, 44100, 16), 1001, sine(440, 44100, 0.25));
    const auto encoding = readSourceEncoding(ours(from, 48000), "stem");
    EXPECT_EQ(encoding.frames, 1090);
    EXPECT_EQ(scaledFrames(std::int64_t{1001}, 44100, 48000), 1090);
    EXPECT_EQ(scaledFrames(std::uint64_t{44100} * 3600 * 24, 44100, 48000), std::uint64_t{48000} * 3600 * 24);
}

}  // namespace
}  // namespace oravi
