// The tracks both handoff projects are made of. DAWs play only one of two overlapping events on a
// track, so where songs overlap a role gets a second track, routed alike, and the songs alternate
// between the two: no two clips of one track ever overlap, and no audio is lost.
#pragma once

#include <string>
#include <vector>

#include "ShowHandoff.h"

namespace corvane {

struct PlacedFile {
    const Song* song;
    const AudioFile* file;
};

struct HandoffTrack {
    const oravi::ShowProject::Patch* row;  // the role it plays and the outputs it belongs to
    std::string name;                      // the role; "<role> 2", … for the tracks an overlap needs
    std::vector<PlacedFile> clips;         // in show order, none overlapping the next
};

// The tracks of every role that has audio, in patch order, a role's tracks one after the other.
// Each file goes to the first of its role's tracks that is free at its start.
std::vector<HandoffTrack> handoffTracks(const ShowHandoff& handoff);

}  // namespace corvane
