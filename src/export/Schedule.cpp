#include "export/Schedule.h"

#include "base/Messages.h"
#include "inspect/ShowLabels.h"
#include "model/Validation.h"
#include "package/PackageLayout.h"

namespace oravi::Velmora {

namespace {

struct Block {
    std::int64_t start;
    std::int64_t end;
    bool overlaps(const Block& other) const {
        return start < end && other.start < other.end && start < other.end && other.start < end;
    }
};

}  // namespace

std::vector<ScheduledSong> schedule(const LoadedShow& show) {
    const auto& project = show.project;
    validate(project);
    std::int64_t cursor = 0;
    std::int64_t previousLength = 0;
    std::vector<Block> claimed;
    std::vector<ScheduledSong> songs;
    for (std::size_t i = 0; i < project.setlist.size(); ++i) {
        const auto& entry = project.setlist[i];
        const auto& scan = show.scan(entry);
        const auto title = show.title(entry.song);
        if (!scan.problems.empty())
            throw ShowError(uiText(title + "／" + scan.revision.title, title + " / " + scan.revision.title) +
                            " · " + ShowLabels::shown(scan.problems.front()));
        const auto overlap = entry.overlapFrames;
        const auto length = scan.songFrames;
        require(overlap == 0 || (overlap < length && overlap < previousLength), [&] {
            return uiText(
                title + "的尾音交疊須短於前後兩首。",
                "The overlap of \"" + title + "\" must be shorter than the songs before and after it.");
        });
        const auto startFrame = cursor - overlap;
        const auto endFrame = startFrame + length;
        cursor = endFrame;

        const auto timecodeFrames =
            (length * project.timecodeFPS + project.sampleRate - 1) / project.sampleRate;
        const Block block{entry.timecodeStartFrame, entry.timecodeStartFrame + timecodeFrames};
        bool collides = block.end > project.timecodeFPS * 86400;
        for (const auto& earlier : claimed) collides = collides || block.overlaps(earlier);
        require(!collides, [&] {
            return uiText(
                title + "的timecode區段重疊或超出24小時。",
                "The timecode block of \"" + title + "\" overlaps another one or runs past 24 hours.");
        });
        claimed.push_back(block);

        songs.push_back({static_cast<std::int64_t>(i + 1), entry, title, scan.revision.title, startFrame,
                         endFrame, scan.tempoLabel, PackageLayout::songFolder(entry.id), scan.stems});
        previousLength = length;
    }
    return songs;
}

}  // namespace oravi::Velmora
