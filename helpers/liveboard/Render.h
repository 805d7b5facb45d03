// Bounces a loaded show through the timeline reader into a new 32-bit float WAV: every lane
// (ports, then the front-of-house pair) with each song's click.wav added on the click port, or only
// the front-of-house pair (which never carries the click).
#pragma once

#include "Options.h"
#include "package/PlaybackTimeline.h"

namespace oravi::liveboard {

// Renders options.frames frames (default: to the show's end) from options.from into *options.render.
// Returns the number of frames written. Fails with the reader's or the writer's error; the
// unfinished file is removed.
std::int64_t render(const PlaybackTimeline& timeline, const Options& options);

}  // namespace oravi::liveboard
