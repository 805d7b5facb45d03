// What the level check measured in one stem: loudness (EBU R128 / ITU-R BS.1770), peaks, clipping,
// silence and DC offset. Values in dB are -infinity for a stem without any signal.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "levels/WaveOverview.h"

namespace oravi {

struct StemLevels {
    double integratedLoudness = 0;           // LUFS; -infinity when every block lies below the absolute gate
    double loudnessRange = 0;                // LU
    double truePeak = 0;                     // dBTP, the highest channel
    double samplePeak = 0;                   // dBFS, the highest channel
    std::int64_t clippedSamples = 0;         // samples at or beyond full scale, all channels
    std::optional<double> firstClipSeconds;  // where the first of them lies in the stem
    bool allZero = false;                    // every sample is exactly zero
    std::vector<double> dcOffset;            // mean sample value per channel, full scale ±1
    // Shorter than one 400 ms gating block: loudness and its range have no reading at all.
    bool tooShort = false;
    // Float samples that are not numbers (NaN or ±infinity): damaged audio, and every value above
    // was computed from them, so none is shown.
    std::int64_t nonFiniteSamples = 0;
    std::optional<double> firstNonFiniteSeconds;
    // What the stem holds over its length, from the same read as the values above.
    WaveOverview overview;
};

}  // namespace oravi
