// What the level check warns about in a measured stem, and where its bounds lie.
#pragma once

#include <string>
#include <vector>

#include "levels/StemLevels.h"

namespace oravi {

// A true peak above this may clip after conversion or in a listener's chain (EBU R128's ceiling).
constexpr double truePeakCeiling = -1.0;  // dBTP
// BS.1770's absolute gate: a stem with no block above it has no loudness at all.
constexpr double silenceGate = -70.0;  // LUFS
// Mean sample value per channel beyond which DC offset is reported: -60 dBFS. A converter or plug-in
// fault sits orders of magnitude above it, while the mean of real music over a stem of more than a
// few seconds (its lowest partials cancel out) stays well below it, as does dither.
constexpr double dcOffsetBound = 0.001;  // full scale

// Whether the measured values mean anything: false when the stem holds samples that are not
// numbers, which every value was computed from.
bool hasReading(const StemLevels& levels);

// Not one sample other than zero, or a loudness reading below the gate. A stem too short for a
// reading is silent only when its samples are.
bool isSilent(const StemLevels& levels);

// A reading that places the stem among others: measured, long enough and not silent.
bool hasLoudness(const StemLevels& levels);

// The warnings that apply, in the current language, in this order: clipping, true peak, silence or
// too short for a reading, then DC offset per channel. A stem without a reading has the one warning
// that says why.
std::vector<std::string> levelWarnings(const StemLevels& levels);

// What stands in for the levels of a stem whose audio cannot be decoded (see isMeasurable), in the
// current language: its problems must be fixed before it can be measured.
std::string unmeasuredWarning();

// A level in dB with one decimal, "-inf" for no signal at all.
std::string decibelText(double value);

}  // namespace oravi
