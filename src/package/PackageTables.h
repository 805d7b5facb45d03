// The tables of a show package: patch.csv, setlist.csv and cues.csv.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/ShowProject.h"
#include "package/ShowManifest.h"
#include "tempo/SampleClock.h"

namespace oravi {

// Every field quoted, a leading = + - @ (after trimming) neutralised with "'", CRLF after every row.
std::string csv(const std::vector<std::vector<std::string>>& rows);
// The field as csv() writes it between its quotes, before doubling the quotes inside: with "'" in
// front when it begins (after trimming) with = + - or @. What a reader of the table gets back.
std::string neutralised(const std::string& field);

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

// The rows of those tables before csv(), header first, for a reader that compares a package's
// tables with its manifest: the patch rows in the order given (patchTable orders them first).
std::vector<std::vector<std::string>> patchRows(const std::vector<ShowProject::Patch>& patch);
std::vector<std::vector<std::string>> setlistRows(const std::vector<ScheduledSong>& songs);
std::vector<std::string> cueHeader();

}  // namespace oravi
