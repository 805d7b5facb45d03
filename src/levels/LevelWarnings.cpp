/*
 * Turns a measured StemLevels into verdicts and texts in the current language. hasReading gates
 * everything else: isSilent and hasLoudness build on it, and levelWarnings checks each value
 * against the bounds declared with them, formatting numbers through snprintf.
 */
#include "levels/LevelWarnings.h"

#include <cmath>
#include <cstdio>

#include "base/Messages.h"
#include "inspect/NonFiniteSamples.h"

namespace oravi {

namespace {

std::string fixed(double value, int decimals) {
    char text[64];
    // %.*f takes the decimal count from the arguments: fixed(0.5, 3) gives "0.500".
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// A bound as written in a message: "-1", "0.5".
std::string bound(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

}  // namespace

std::string unmeasuredWarning() {
    return uiText("無法量測，請先修正此分軌的問題", "not measured: fix this stem's problems first");
}

std::string decibelText(double value) {
    // A zero level gives -inf decibels, which gets its own text rather than printf's spelling.
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    // "-0.0" would read as a level below zero that is not there.
    const auto text = fixed(value, 1);
    // A value such as -0.04 rounds to "-0.0" and is shown as "0.0".
    return text == "-0.0" ? "0.0" : text;
}

bool hasReading(const StemLevels& levels) { return levels.nonFiniteSamples == 0; }

bool isSilent(const StemLevels& levels) {
    if (!hasReading(levels)) return false;
    // Written as !(x >= gate) so a NaN loudness also counts as below the gate. Example: -75 LUFS
    // on a long stem is silent; a short stem is silent only when allZero.
    return levels.allZero || (!levels.tooShort && !(levels.integratedLoudness >= silenceGate));
}

bool hasLoudness(const StemLevels& levels) {
    // A short stem that is not silent still has no gated reading, so it is left out.
    return hasReading(levels) && !levels.tooShort && !isSilent(levels);
}

std::vector<std::string> levelWarnings(const StemLevels& levels) {
    std::vector<std::string> warnings;
    if (!hasReading(levels)) {
        warnings.push_back(
            uiText("無法量測：", "not measured: ") +
            nonFiniteDescription(levels.nonFiniteSamples, levels.firstNonFiniteSeconds.value_or(0)));
        // Every other value was computed from the non-finite samples, so no further warning
        // follows.
        return warnings;
    }
    if (levels.clippedSamples > 0) {
        const auto count = std::to_string(levels.clippedSamples);
        const auto at = fixed(levels.firstClipSeconds.value_or(0), 3);
        warnings.push_back(uiText("削波" + count + "個樣本，第一段在" + at + "秒",
                                  "clipping: " + count + " samples, the first at " + at + " s"));
    }
    // Strict: a true peak of exactly -1.0 dBTP raises no warning.
    if (levels.truePeak > truePeakCeiling)
        warnings.push_back(uiText("真峰值高於" + bound(truePeakCeiling) + " dBTP",
                                  "true peak above " + bound(truePeakCeiling) + " dBTP"));
    if (isSilent(levels)) {
        warnings.push_back(uiText("無聲", "silent"));
    } else if (levels.tooShort) {
        warnings.push_back(uiText("太短，無法量測響度", "too short for a loudness reading"));
    }
    for (std::size_t channel = 0; channel < levels.dcOffset.size(); ++channel) {
        const auto offset = levels.dcOffset[channel];
        // Inclusive bound: a mean of 0.001 passes; 0.002 gives 20·log10(0.002) ≈ -54.0 dBFS.
        if (std::abs(offset) <= dcOffsetBound) continue;
        const auto number = std::to_string(channel + 1);
        const auto level = decibelText(20.0 * std::log10(std::abs(offset)));
        warnings.push_back(uiText("第" + number + "聲道直流偏移" + level + " dBFS",
                                  "DC offset of " + level + " dBFS on channel " + number));
    }
    return warnings;
}

}  // namespace oravi
