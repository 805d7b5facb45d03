/*
 * Builds the TimelinePlan in one pass over the setlist. A running cursor places each entry at the
 * previous end less its overlap, blocks are assigned to lanes first-fit, and each song's cues are
 * collected. Afterwards a start-ordered index and a running maximum of ends are built, and
 * blocksBetween binary-searches them. The queries only read the finished plan.
 */
#include "app/window/TimelinePlan.h"

#include <algorithm>
#include <map>
#include <set>

#include "package/PackageTables.h"
#include "tempo/SampleClock.h"

namespace oravi {

namespace {

// The cues of one song at their show frames, as the cue table gives them. A song without a usable
// tempo map has no place for its cues; its scan already says why.
void addCues(TimelinePlan& plan, const TimelineBlock& block, const ShowProject::SetEntry& entry,
             const RevisionScan& scan) {
    // Any std::exception from the clock or the cue rows leaves this song without cues, and the
    // plan still builds.
    if (!scan.tempo || scan.revision.cues.empty()) return;
    try {
        const SampleClock clock(*scan.tempo, plan.sampleRate);
        ScheduledSong song;
        song.entry = entry;
        // The rows are computed for a song starting at the block's start, and their showSample
        // fills each cue's frame.
        song.startFrame = block.startFrame;
        for (const auto& row : cueRows(song, scan.revision.cues, clock, plan.timecodeFPS))
            plan.cues.push_back({row.showSample, row.timecodeFrame, row.label, block.index});
    } catch (const std::exception&) {
    }
}

}  // namespace

TimelinePlan planTimeline(const LoadedShow& show, const std::vector<ShowProblem>& problems) {
    TimelinePlan plan;
    const auto& project = show.project;
    // Zero or negative values fall back to defaults, so every later division by the rate has a
    // positive divisor.
    plan.sampleRate = project.sampleRate > 0 ? project.sampleRate : 48000;
    plan.timecodeFPS = project.timecodeFPS > 0 ? project.timecodeFPS : 25;
    std::set<std::string> withProblems;
    for (const auto& problem : problems)
        if (problem.entry) withProblems.insert(*problem.entry);

    std::map<std::string, std::string> titles;
    // For a duplicate song id, emplace keeps the first title. An unknown id shows the id itself.
    for (const auto& song : project.songs) titles.emplace(song.id, song.title);
    std::int64_t cursor = 0;
    std::vector<std::int64_t> laneEnds;
    for (std::size_t i = 0; i < project.setlist.size(); ++i) {
        const auto& entry = project.setlist[i];
        TimelineBlock block;
        block.index = i;
        block.entryID = entry.id;
        const auto title = titles.find(entry.song);
        block.title = title != titles.end() ? title->second : entry.song;
        block.revisionTitle = entry.revision;
        const auto* scan = show.findScan(entry);
        // A missing scan gives a length of 0, which is an empty block, and marks the block as
        // having a problem; a negative length is clamped to 0.
        const auto length = scan ? std::max<std::int64_t>(scan->songFrames, 0) : 0;
        if (scan) block.revisionTitle = scan->revision.title;
        block.overlapFrames = std::max<std::int64_t>(entry.overlapFrames, 0);
        // As the export places it; an overlap it would refuse still reaches back as far as it says.
        block.startFrame = cursor - block.overlapFrames;
        block.endFrame = block.startFrame + length;
        cursor = block.endFrame;
        block.timecodeStart = entry.timecodeStartFrame;
        block.timecodeEnd =
            entry.timecodeStartFrame + timecodeLength(length, plan.sampleRate, plan.timecodeFPS);
        block.hasProblems = withProblems.count(entry.id) > 0 || !scan;

        // First fit: laneEnds holds each lane's furthest end. Example: A [0,100) goes to lane 0. B
        // [90,200) starts before 100, so it opens lane 1. C [200,300) returns to lane 0.
        auto lane = std::find_if(laneEnds.begin(), laneEnds.end(),
                                 [&](std::int64_t end) { return end <= block.startFrame; });
        if (lane == laneEnds.end()) lane = laneEnds.insert(laneEnds.end(), block.startFrame);
        *lane = std::max(*lane, block.endFrame);
        block.lane = static_cast<std::size_t>(lane - laneEnds.begin());

        // Both bounds start at 0, so they only widen away from it.
        plan.firstFrame = std::min(plan.firstFrame, block.startFrame);
        plan.lastFrame = std::max(plan.lastFrame, block.endFrame);
        if (scan) addCues(plan, block, entry, *scan);
        plan.blocks.push_back(std::move(block));
    }
    // An empty setlist still has one lane.
    plan.lanes = std::max<std::size_t>(laneEnds.size(), 1);
    // Stable sorting keeps cues at equal frames in setlist order. cuesBetween's binary searches
    // need this order.
    std::stable_sort(plan.cues.begin(), plan.cues.end(),
                     [](const TimelineCue& a, const TimelineCue& b) { return a.frame < b.frame; });

    plan.byStart.resize(plan.blocks.size());
    for (std::size_t i = 0; i < plan.byStart.size(); ++i) plan.byStart[i] = i;
    // Ties keep setlist order. latestEnd[k] is the largest end among byStart[0..k], so it never
    // decreases and can be binary-searched.
    std::stable_sort(plan.byStart.begin(), plan.byStart.end(), [&](std::size_t a, std::size_t b) {
        return plan.blocks[a].startFrame < plan.blocks[b].startFrame;
    });
    std::int64_t latest = plan.firstFrame;
    for (const auto index : plan.byStart) {
        latest = std::max(latest, plan.blocks[index].endFrame);
        plan.latestEnd.push_back(latest);
    }
    return plan;
}

std::vector<std::size_t> TimelinePlan::blocksBetween(std::int64_t from, std::int64_t to) const {
    std::vector<std::size_t> found;
    // Before the first block whose latest end reaches `from`, every block ends earlier.
    auto k = static_cast<std::size_t>(std::lower_bound(latestEnd.begin(), latestEnd.end(), from) -
                                      latestEnd.begin());
    // byStart is ordered by start, so the first block starting at or after `to` ends the scan. The
    // test end > from keeps shared frames. The test start >= from keeps an empty block such as
    // [from, from).
    for (; k < byStart.size() && blocks[byStart[k]].startFrame < to; ++k) {
        const auto& block = blocks[byStart[k]];
        if (block.endFrame > from || block.startFrame >= from) found.push_back(byStart[k]);
    }
    // Sorted back into setlist order, which blockAt's draw-order scan expects.
    std::sort(found.begin(), found.end());
    return found;
}

std::pair<std::size_t, std::size_t> TimelinePlan::cuesBetween(std::int64_t from, std::int64_t to) const {
    // lower_bound for `from` and upper_bound for `to` include both ends. When to < from, the
    // second search starts at `first` and gives an empty range.
    const auto first =
        std::lower_bound(cues.begin(), cues.end(), from,
                         [](const TimelineCue& cue, std::int64_t frame) { return cue.frame < frame; });
    const auto last = std::upper_bound(
        first, cues.end(), to, [](std::int64_t frame, const TimelineCue& cue) { return frame < cue.frame; });
    return {static_cast<std::size_t>(first - cues.begin()), static_cast<std::size_t>(last - cues.begin())};
}

// A linear search; a duplicate id returns the first block. The pointer stays valid only while
// `blocks` is unchanged.
const TimelineBlock* TimelinePlan::blockOf(const std::string& entryID) const {
    for (const auto& block : blocks)
        if (block.entryID == entryID) return &block;
    return nullptr;
}

}  // namespace oravi
