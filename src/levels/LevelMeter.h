// Measures one stem's levels with libebur128, reading its audio once in bounded blocks and decoding
// it exactly as playback decodes it.
#pragma once

#include "base/Progress.h"
#include "inspect/Stem.h"
#include "levels/StemLevels.h"

namespace oravi {

// Whether the stem's audio can be decoded: it was read (frames > 0), mono or stereo, integer PCM of
// 16, 24 or 32 bits or 32-bit float, packed without padding.
bool isMeasurable(const Stem& stem);

// Reads the stem's data chunk from `stem.source` and measures it; `progress` gets the bytes read
// and may stop the work (OperationCancelled). A fingerprinted stem is measured only while its file
// holds the content fingerprinted at loading. Fails with ShowError for a stem that is not
// measurable, a file that ends early or one whose content changed after loading, and with the file
// system's error for a failed read.
StemLevels measureStem(const Stem& stem, ProgressTracker& progress);

}  // namespace oravi
