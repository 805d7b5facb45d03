// The player's window: what the package holds, for a playback engineer to check at a glance.
#pragma once

#include "package/PlaybackTimeline.h"

namespace oravi::liveboard {

// Shows title, setlist (start time, length) and the patch; returns the application's exit status.
int runShowWindow(int argc, char** argv, const PlaybackTimeline& timeline);

}  // namespace oravi::liveboard
