/*
 * Places the setlist entries one after another on a running timeline of sample frames and checks
 * each entry's timecode block. schedule validates the project, then walks the setlist in order.
 * For each entry it takes the entry's scan and refuses at the first revision problem. Each entry
 * then goes through one shared SetlistRules, which remembers the previous song's length and every
 * block claimed so far. Finally a cursor advances by the song's length, less the entry's overlap.
 * timecodeLength turns a song's sample frames into whole timecode frames.
 */
#include "export/Schedule.h"

#include "base/Messages.h"
#include "inspect/ShowLabels.h"
#include "model/Validation.h"
#include "package/PackageLayout.h"

namespace oravi {

std::int64_t timecodeLength(std::int64_t frames, std::int64_t sampleRate, std::int64_t timecodeFPS) {
    if (frames <= 0 || sampleRate <= 0) return 0;
    // Rounds up: 48001 frames at 48000 Hz and 30 fps gives (1440030 + 47999) / 48000 = 31, while
    // exactly 48000 frames gives 30.
    return (frames * timecodeFPS + sampleRate - 1) / sampleRate;
}

}  // namespace oravi

namespace oravi::Velmora {

bool SetlistRules::Block::overlaps(const Block& other) const {
    // Blocks are half-open, so [0,30) and [30,60) do not overlap, and an empty block never
    // overlaps anything.
    return start < end && other.start < other.end && start < other.end && other.start < end;
}

std::vector<std::string> SetlistRules::place(const ShowProject::SetEntry& entry, const std::string& title,
                                             std::int64_t length) {
    std::vector<std::string> broken;
    const auto overlap = entry.overlapFrames;
    // A zero overlap always passes; any other must be shorter than both songs, so a nonzero
    // overlap on the first entry always breaks because previousLength_ starts at 0.
    if (overlap != 0 && !(overlap < length && overlap < previousLength_))
        broken.push_back(
            uiText(title + "的尾音交疊須短於前後兩首。",
                   "The overlap of \"" + title + "\" must be shorter than the songs before and after it."));
    const Block block{
        entry.timecodeStartFrame,
        entry.timecodeStartFrame + timecodeLength(length, project_.sampleRate, project_.timecodeFPS)};
    // timecodeFPS * 86400 is the frame count of 24 hours; a block ending exactly there still fits.
    bool collides = block.end > project_.timecodeFPS * 86400;
    for (const auto& earlier : claimed_) collides = collides || block.overlaps(earlier);
    if (collides)
        broken.push_back(
            uiText(title + "的timecode區段重疊或超出24小時。",
                   "The timecode block of \"" + title + "\" overlaps another one or runs past 24 hours."));
    // Recorded even when broken, so later entries are still checked against this block and length.
    claimed_.push_back(block);
    previousLength_ = length;
    return broken;
}

std::vector<ScheduledSong> schedule(const LoadedShow& show) {
    const auto& project = show.project;
    validate(project);
    std::int64_t cursor = 0;
    SetlistRules rules(project);
    std::vector<ScheduledSong> songs;
    for (std::size_t i = 0; i < project.setlist.size(); ++i) {
        const auto& entry = project.setlist[i];
        const auto& scan = show.scan(entry);
        const auto title = show.title(entry.song);
        if (!scan.problems.empty())
            throw ShowError(uiText(title + "／" + scan.revision.title, title + " / " + scan.revision.title) +
                            " · " + ShowLabels::shown(scan.problems.front()));
        const auto length = scan.songFrames;
        if (const auto broken = rules.place(entry, title, length); !broken.empty())
            throw ShowError(broken.front());
        // The overlap pulls the start back into the previous song: a cursor of 1000 with an
        // overlap of 200 starts the song at 800.
        const auto startFrame = cursor - entry.overlapFrames;
        const auto endFrame = startFrame + length;
        cursor = endFrame;

        // Positions count from 1.
        songs.push_back({static_cast<std::int64_t>(i + 1), entry, title, scan.revision.title, startFrame,
                         endFrame, scan.tempoLabel, PackageLayout::songFolder(entry.id), scan.stems});
    }
    return songs;
}

}  // namespace oravi::Velmora
