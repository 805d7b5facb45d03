#include "levels/LevelMeter.h"

#include <ebur128.h>

#include <cmath>
#include <memory>

#include "base/FileIdentity.h"
#include "base/GuardedFiles.h"
#include "base/Messages.h"
#include "inspect/NonFiniteSamples.h"
#include "package/TimelineReader.h"

namespace oravi {

namespace {

// 1 MiB of stored audio per read, as everywhere else that streams stems; with the decoded floats
// and the meter's own state a measurement stays at a few MiB whatever the stem's length.
constexpr std::size_t blockBytes = 1 << 20;

struct MeterRelease {
    void operator()(ebur128_state* state) const { ebur128_destroy(&state); }
};
using Meter = std::unique_ptr<ebur128_state, MeterRelease>;

double decibels(double linear) { return linear > 0 ? 20.0 * std::log10(linear) : -HUGE_VAL; }

std::string measureFailure(const Stem& stem) {
    return uiText("無法量測「" + stem.sourceName + "」的音量。",
                  "Could not measure the levels of \"" + stem.sourceName + "\".");
}

// Integer PCM never reaches +1.0: its largest code, 1 − 2^(1−bits), is full scale, and so is its
// mirror (a square wave clipped by a DAW sits at both, the most negative code lies beyond). Float
// may go beyond, so there full scale is ±1.0 itself.
float fullScaleOf(const Stem& stem) {
    if (stem.audioFormat == 3) return 1.0f;
    return static_cast<float>(1.0 - std::ldexp(1.0, static_cast<int>(1 - stem.bitDepth)));
}

std::string changedSinceLoading(const Stem& stem) {
    return uiText("「" + stem.sourceName + "」在載入後已變更，請重新載入工作單。",
                  "\"" + stem.sourceName + "\" changed after loading. Reload the worksheet.");
}

// The levels shown for a stem belong to the content it was inspected with; a file in another state
// than at loading (a touch, a rewrite, a file saved over the name) costs a second read only then.
// Returns the state to compare with once measured.
std::optional<FileIdentity> requireLoadedContent(const Stem& stem, const FileHandle& file) {
    const auto state = identityOf(file.get());
    // A stem never fingerprinted is measured as it is.
    if (stem.sha256)
        require(holdsLoadedContent(stem, file, state), [&] { return changedSinceLoading(stem); });
    return state;
}

}  // namespace

bool isMeasurable(const Stem& stem) {
    if (stem.frames <= 0 || stem.dataOffset == 0 || (stem.channels != 1 && stem.channels != 2)) return false;
    const bool pcm =
        stem.audioFormat == 1 && (stem.bitDepth == 16 || stem.bitDepth == 24 || stem.bitDepth == 32);
    const bool floating = stem.audioFormat == 3 && stem.bitDepth == 32;
    if (!pcm && !floating) return false;
    // The header reader counts frames as the data size over the block align, so a padded layout
    // (24 bits in 4-byte containers) shows here as a size that is not frames × packed frame size.
    return stem.payloadBytes == static_cast<std::uint64_t>(stem.frames * stem.channels * (stem.bitDepth / 8));
}

StemLevels measureStem(const Stem& stem, ProgressTracker& progress) {
    require(isMeasurable(stem), measureFailure(stem));
    const auto channels = static_cast<std::size_t>(stem.channels);
    const auto sampleBytes = static_cast<std::size_t>(stem.bitDepth / 8);
    const auto frameBytes = channels * sampleBytes;
    const auto blockFrames = blockBytes / frameBytes;
    const bool isFloat = stem.audioFormat == 3;
    const auto fullScale = fullScaleOf(stem);

    Meter meter(
        ebur128_init(static_cast<unsigned>(channels), static_cast<unsigned long>(stem.sampleRate),
                     EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK | EBUR128_MODE_SAMPLE_PEAK));
    require(meter != nullptr, measureFailure(stem));

    const auto file = openRegular(stem.source);
    const auto checked = requireLoadedContent(stem, file);
    std::vector<std::uint8_t> bytes(blockFrames * frameBytes);
    std::vector<float> samples(blockFrames * channels);
    std::vector<double> sums(channels, 0.0);
    StemLevels levels;
    bool anySignal = false;
    std::optional<NonFiniteSamples> nonFinite;
    WaveOverviewBuilder overview(stem.frames, channels);
    if (isFloat) nonFinite.emplace(stem.dataOffset, static_cast<std::uint64_t>(stem.frames) * frameBytes);

    for (std::int64_t frame = 0; frame < stem.frames;) {
        const auto frames =
            static_cast<std::size_t>(std::min(static_cast<std::int64_t>(blockFrames), stem.frames - frame));
        const auto wanted = frames * frameBytes;
        const auto offset =
            static_cast<std::int64_t>(stem.dataOffset) + frame * static_cast<std::int64_t>(frameBytes);
        const auto got = readFully(file.get(), bytes.data(), wanted, offset, stem.source);
        require(got == wanted, uiText(stem.sourceName + "讀取不足。", stem.sourceName + " ended early."));
        // Playback decodes a float that is not a number as silence, so the decoded samples hide it:
        // the stored bits are looked at.
        if (nonFinite) nonFinite->feed(static_cast<std::uint64_t>(offset), bytes.data(), got);
        decodeSamples(bytes.data(), frames * channels, static_cast<int>(stem.bitDepth), isFloat,
                      samples.data());

        const float* sample = samples.data();
        for (std::size_t i = 0; i < frames; ++i)
            for (std::size_t channel = 0; channel < channels; ++channel, ++sample) {
                sums[channel] += *sample;
                anySignal |= *sample != 0.0f;
                if (std::abs(*sample) >= fullScale) {
                    if (levels.clippedSamples == 0)
                        levels.firstClipSeconds = static_cast<double>(frame + static_cast<std::int64_t>(i)) /
                                                  static_cast<double>(stem.sampleRate);
                    ++levels.clippedSamples;
                }
            }
        overview.feed(samples.data(), frames);
        require(ebur128_add_frames_float(meter.get(), samples.data(), frames) == EBUR128_SUCCESS,
                measureFailure(stem));
        frame += static_cast<std::int64_t>(frames);
        progress.advance(static_cast<std::int64_t>(wanted));
    }
    // Written to while it was read: what was measured may be neither the old audio nor the new.
    if (stem.sha256) {
        const auto after = identityOf(file.get());
        require(checked && after && *after == *checked, [&] { return changedSinceLoading(stem); });
    }

    require(ebur128_loudness_global(meter.get(), &levels.integratedLoudness) == EBUR128_SUCCESS,
            measureFailure(stem));
    require(ebur128_loudness_range(meter.get(), &levels.loudnessRange) == EBUR128_SUCCESS,
            measureFailure(stem));
    double truePeak = 0;
    double samplePeak = 0;
    for (unsigned channel = 0; channel < channels; ++channel) {
        double value = 0;
        require(ebur128_true_peak(meter.get(), channel, &value) == EBUR128_SUCCESS, measureFailure(stem));
        truePeak = std::max(truePeak, value);
        require(ebur128_sample_peak(meter.get(), channel, &value) == EBUR128_SUCCESS, measureFailure(stem));
        samplePeak = std::max(samplePeak, value);
    }
    levels.truePeak = decibels(truePeak);
    levels.samplePeak = decibels(samplePeak);
    levels.allZero = !anySignal;
    if (nonFinite && nonFinite->count() > 0) {
        levels.nonFiniteSamples = nonFinite->count();
        levels.firstNonFiniteSeconds =
            static_cast<double>(*nonFinite->first() / stem.channels) / static_cast<double>(stem.sampleRate);
    }
    // The meter gates loudness in 400 ms blocks; a stem without one whole block has no reading.
    levels.tooShort = stem.frames * 10 < stem.sampleRate * 4;
    for (const auto sum : sums) levels.dcOffset.push_back(sum / static_cast<double>(stem.frames));
    levels.overview = overview.finish();
    return levels;
}

}  // namespace oravi
