// The tables of a show package: patch.csv, setlist.csv and cues.csv.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "export/Schedule.h"
#include "model/ShowProject.h"
#include "tempo/SampleClock.h"

namespace oravi {

// Every field quoted, a leading = + - @ (after trimming) neutralised with "'", CRLF after every row.
std::string csv(const std::vector<std::vector<std::string>>& rows);

// The patch ordered by first port (0 without ports), ties kept in worksheet order.
std::vector<ShowProject::Patch> patchInPortOrder(const std::vector<ShowProject::Patch>& patch);

struct CueRow {
    std::string entry;     // setlist entry id
    std::string song;      // song title
    std::string revision;  // revision id
    std::string label;     // cue name
    std::int64_t tick = 0;
    std::int64_t songSample = 0;
    std::int64_t showSample = 0;
    std::int64_t timecodeFrame = 0;
};

// One song's cue rows, by tick then name.
std::vector<CueRow> cueRows(const ScheduledSong& song, const std::vector<ShowProject::Cue>& cues,
                            const SampleClock& clock, std::int64_t timecodeFPS);

// "HH:MM:SS:FF" non-drop; hours are not wrapped.
std::string smpteNonDrop(std::int64_t timecodeFrame, std::int64_t timecodeFPS);

std::string patchTable(const std::vector<ShowProject::Patch>& patch);
std::string setlistTable(const std::vector<ScheduledSong>& songs);
// Rows of the whole show, ordered by show sample, entry, then label.
std::string cueTable(std::vector<CueRow> rows, std::int64_t timecodeFPS);

}  // namespace oravi
