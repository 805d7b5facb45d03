// Where each song's click.wav plays: on the click row's port, from the song's first frame until
// the next song starts (or the song ends). The timeline loader builds its clips from stems only, so
// the player and the handoff tool both take the click's place from here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "package/PlaybackTimeline.h"

namespace oravi {

struct ClickPlacement {
    std::size_t song = 0;             // index in the manifest's setlist
    std::filesystem::path url;        // the song's verified click.wav inside the package
    std::int64_t from = 0;            // the song's startFrame
    std::int64_t until = 0;           // the next song's startFrame, at most the song's endFrame
    std::vector<std::int64_t> ports;  // the click row's port
};

// One placement per song whose click.wav the manifest lists, in setlist order. A package without a
// click row (which the loader never returns) or a song without click.wav simply has none.
std::vector<ClickPlacement> clickPlacements(const PlaybackTimeline& timeline);

// The same timeline with the clicks as its only clips, each with its header read and checked like
// a stem's (mono, the show's rate, the song's length), ready for a TimelineReader. Fails with the
// loader's WAV-format message naming the role "click".
PlaybackTimeline clickTimeline(const PlaybackTimeline& timeline);

}  // namespace oravi
