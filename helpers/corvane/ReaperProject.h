// The REAPER project of a handoff, in REAPER's plain-text project format: one track per output
// role routed to that role's hardware outputs (and not to the master), every file placed where the
// show plays it, one tempo envelope carrying every song's tempo and meter changes at their show
// times, the cues as markers and each song as a region.
#pragma once

#include <string>

#include "ShowHandoff.h"

namespace corvane {

std::string reaperProject(const ShowHandoff& handoff);

}  // namespace corvane
