// The worksheet after a revision was conformed: the original, plus the new revision right after
// the conformed one, and every setlist entry that played the conformed revision playing the new one.
#pragma once

#include <cstdint>
#include <string>

#include "model/ShowProject.h"

namespace oravi {

// The new revision's ID and title, saying what was done: "album-48k" / "Album mix (48 kHz)" when
// the rate changed ("44-1k" / "44.1 kHz" for a fractional rate), "album-conformed" / "Album mix
// (conformed)" when only the encoding did. A taken ID gets "-2", "-3", … appended.
std::string conformedRevisionID(const ShowProject::Song& song, const std::string& revisionID,
                                std::int64_t showRate, bool rateChanged);
std::string conformedRevisionTitle(const std::string& title, std::int64_t showRate, bool rateChanged);

// The conformed copy of `original`: the given ID, title and folder, and every count of sample
// frames (per-stem offsets, the BWF origin, the song length) scaled from `fromRate` to `toRate`.
// The tempo map, the MIDI file's name and the cues count ticks and stay as they are.
ShowProject::Revision conformedRevision(const ShowProject::Revision& original, std::string id,
                                        std::string title, std::string folder, std::int64_t fromRate,
                                        std::int64_t toRate);

// `project` with `revision` inserted after `revisionID` in song `songID`, and the setlist moved to it.
ShowProject conformedWorksheet(const ShowProject& project, const std::string& songID,
                               const std::string& revisionID, const ShowProject::Revision& revision);

}  // namespace oravi
