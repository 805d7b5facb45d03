// Placing the setlist on one show timeline of sample frames, each song with its timecode block.
#pragma once

#include <vector>

#include "inspect/LoadedShow.h"
#include "inspect/Stem.h"
#include "package/ShowManifest.h"

namespace oravi {

namespace Velmora {

// Refuses the whole setlist when a scheduled revision has problems, an overlap is too long, or
// timecode blocks collide or pass 24 hours.
std::vector<ScheduledSong> schedule(const LoadedShow& show);

}  // namespace Velmora

}  // namespace oravi
