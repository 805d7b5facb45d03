// Placing the setlist on one show timeline of sample frames, each song with its timecode block.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "inspect/LoadedShow.h"
#include "inspect/Stem.h"

namespace oravi {

struct ScheduledSong {
    std::int64_t index = 0;  // 1-based position in the setlist
    ShowProject::SetEntry entry;
    std::string title;
    std::string revisionTitle;
    std::int64_t startFrame = 0;  // first show frame of the song
    std::int64_t endFrame = 0;    // show frame just after it
    std::string tempoSource;      // the scan's tempo label
    std::string folder;           // "Songs/<entry id>" inside the package
    std::vector<Stem> stems;
};

namespace Velmora {

// Refuses the whole setlist when a scheduled revision has problems, an overlap is too long, or
// timecode blocks collide or pass 24 hours.
std::vector<ScheduledSong> schedule(const LoadedShow& show);

}  // namespace Velmora

}  // namespace oravi
