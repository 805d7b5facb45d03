// The whole show on its clock, as the timeline draws it: every setlist entry as a block of show
// frames, the cues at their show frames, and which entries have problems. It is worked out from
// the worksheet and the scans the same way the export places the songs, but never refuses: a show
// the export would refuse (an overlap too long, colliding timecode blocks, a revision with
// problems) still gets positions, and what overlaps is drawn overlapping.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "export/Schedule.h"
#include "export/ScheduleCheck.h"
#include "inspect/LoadedShow.h"

namespace oravi {

struct TimelineBlock {
    std::size_t index = 0;  // position in the setlist, from 0
    std::string entryID;
    std::string title;
    std::string revisionTitle;  // the entry's revision ID when its scan is missing
    std::int64_t startFrame = 0;
    std::int64_t endFrame = 0;       // just after the song; equal to startFrame for an unknown length
    std::int64_t overlapFrames = 0;  // the entry's tail overlap with the song before it
    std::int64_t timecodeStart = 0;  // the song's block of timecode frames, [start, end)
    std::int64_t timecodeEnd = 0;
    std::size_t lane = 0;  // row it is drawn in: blocks that share show frames never share a lane
    bool hasProblems = false;
    bool empty() const { return endFrame <= startFrame; }
};

struct TimelineCue {
    std::int64_t frame = 0;          // show frame
    std::int64_t timecodeFrame = 0;  // in its song's timecode block, as the cue table gives it
    std::string name;
    std::size_t block = 0;
};

struct TimelinePlan {
    std::int64_t sampleRate = 48000;
    std::int64_t timecodeFPS = 25;
    std::vector<TimelineBlock> blocks;  // in setlist order
    std::vector<TimelineCue> cues;      // by show frame
    std::size_t lanes = 1;
    std::int64_t firstFrame = 0;  // 0, or earlier when an overlap reaches before the show's start
    std::int64_t lastFrame = 0;   // the end of the block that ends last: the show's length

    // The blocks that share at least one frame with [from, to), or that start inside it, in
    // setlist order; found without looking at the others, so a long show draws as fast as a short one.
    std::vector<std::size_t> blocksBetween(std::int64_t from, std::int64_t to) const;
    // The cues at frames from..to, both included, as a range of `cues`.
    std::pair<std::size_t, std::size_t> cuesBetween(std::int64_t from, std::int64_t to) const;
    // The block of a setlist entry, if any.
    const TimelineBlock* blockOf(const std::string& entryID) const;

    // Blocks ordered by start, and the latest end among each and all before it in that order.
    std::vector<std::size_t> byStart;
    std::vector<std::int64_t> latestEnd;
};

// Places every entry: each starts where the one before it ends, less its tail overlap. An entry's
// block is marked when `problems` has any for it.
TimelinePlan planTimeline(const LoadedShow& show, const std::vector<ShowProblem>& problems);

}  // namespace oravi
