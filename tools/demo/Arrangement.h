// Plays one instrument of a demonstration song over its beat grid: the drum pattern, bass line,
// chords, melody, backing voices or guide count that a stem holds.
#pragma once

#include <cstdint>

#include "demo/BeatGrid.h"
#include "demo/SongRecipe.h"
#include "demo/Synth.h"

namespace oravi::tools {

// The stem's part on the song's whole timeline (`songFrames` long); notes before the stem's
// first bar are left out.
Track perform(const SongRecipe& song, const BeatGrid& grid, const StemRecipe& stem, std::int64_t songFrames,
              int sampleRate);

}  // namespace oravi::tools
