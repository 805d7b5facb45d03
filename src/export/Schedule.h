// Placing the setlist on one show timeline of sample frames, each song with its timecode block.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "inspect/LoadedShow.h"
#include "inspect/Stem.h"
#include "package/ShowManifest.h"

namespace oravi {

// The timecode frames a song of `frames` sample frames claims: its length rounded up to whole
// timecode frames; none for an empty song.
std::int64_t timecodeLength(std::int64_t frames, std::int64_t sampleRate, std::int64_t timecodeFPS);

namespace Velmora {

// The rules an entry of the setlist must keep against the entries before it, taken in setlist order:
// its tail overlap and its timecode block. The export refuses at the first broken rule; the window
// lists every one.
class SetlistRules {
public:
    explicit SetlistRules(const ShowProject& project) : project_(project) {}
    // The messages of the rules `entry` breaks (none, one or two), in the current language; the
    // entry then counts as placed, whatever it broke.
    std::vector<std::string> place(const ShowProject::SetEntry& entry, const std::string& title,
                                   std::int64_t length);

private:
    struct Block {
        std::int64_t start;
        std::int64_t end;
        bool overlaps(const Block& other) const;
    };
    const ShowProject& project_;
    std::int64_t previousLength_ = 0;
    std::vector<Block> claimed_;
};

// Refuses the whole setlist when a scheduled revision has problems, an overlap is too long, or
// timecode blocks collide or pass 24 hours.
std::vector<ScheduledSong> schedule(const LoadedShow& show);

}  // namespace Velmora

}  // namespace oravi
