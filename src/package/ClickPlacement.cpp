/*
 * Derives where each song's click file plays from a loaded playback timeline, then builds a second
 * timeline that holds only those clicks. clickPlacements takes the first patch row with the click
 * role and walks the setlist, skipping songs whose click file the manifest does not list.
 * clickTimeline copies the timeline, drops its clips, reads each click's WAV header, checks that
 * it is playable, and adds one clip per placement.
 */
#include "package/ClickPlacement.h"

#include <algorithm>

#include "base/GuardedFiles.h"
#include "base/Messages.h"
#include "package/PackageLayout.h"
#include "package/PlayableFormat.h"
#include "wav/WAVFileHeaderReader.h"

namespace oravi {

std::vector<ClickPlacement> clickPlacements(const PlaybackTimeline& timeline) {
    const auto& manifest = timeline.manifest;
    const auto row = std::find_if(manifest.patch.begin(), manifest.patch.end(),
                                  [](const auto& patch) { return patch.role == PackageLayout::clickRole; });
    std::vector<ClickPlacement> placements;
    if (row == manifest.patch.end()) return placements;
    for (std::size_t index = 0; index < manifest.setlist.size(); ++index) {
        const auto& entry = manifest.setlist[index];
        const auto path = PackageLayout::clickFile(entry.folder);
        if (!manifest.media.count(path)) continue;
        auto until = entry.endFrame;
        // When songs overlap, the click stops at the next song's start: an end of 1000 and a next
        // start of 900 give until 900. The last song's click runs to its own end.
        if (index + 1 < manifest.setlist.size())
            until = std::min(until, manifest.setlist[index + 1].startFrame);
        placements.push_back(
            {index, Velmora::child(path, timeline.root), entry.startFrame, until, row->ports});
    }
    return placements;
}

PlaybackTimeline clickTimeline(const PlaybackTimeline& timeline) {
    auto clicks = timeline;
    clicks.clips.clear();
    for (const auto& placement : clickPlacements(timeline)) {
        const auto& entry = timeline.manifest.setlist[placement.song];
        const auto length = entry.endFrame - entry.startFrame;
        auto header = WAVFileHeaderReader::read(placement.url, WAVFileHeaderReader::defaultWindowBytes);
        // The click is checked against the full song length from the setlist entry, not the
        // shortened until, and it must be mono on a single port.
        require(isPlayableInShow(header.result, length, timeline.rate(), 1) && placement.ports.size() == 1,
                [&] { return unplayableFormatMessage(entry.title, std::string(PackageLayout::clickRole)); });
        clicks.clips.push_back(
            {placement.url, placement.from, placement.until, header.result, placement.ports, false});
    }
    return clicks;
}

}  // namespace oravi
