#include "package/ClickPlacement.h"

#include <algorithm>

#include "base/GuardedFiles.h"
#include "base/Messages.h"
#include "wav/WAVFileHeaderReader.h"

namespace oravi {

std::vector<ClickPlacement> clickPlacements(const PlaybackTimeline& timeline) {
    const auto& manifest = timeline.manifest;
    const auto row = std::find_if(manifest.patch.begin(), manifest.patch.end(),
                                  [](const auto& patch) { return patch.role == "click"; });
    std::vector<ClickPlacement> placements;
    if (row == manifest.patch.end()) return placements;
    for (std::size_t index = 0; index < manifest.setlist.size(); ++index) {
        const auto& entry = manifest.setlist[index];
        const auto path = entry.folder + "/click.wav";
        if (!manifest.media.count(path)) continue;
        auto until = entry.endFrame;
        if (index + 1 < manifest.setlist.size())
            until = std::min(until, manifest.setlist[index + 1].startFrame);
        placements.push_back(
            {index, Velmora::child(path, timeline.root), entry.startFrame, until, row->ports});
    }
    return placements;
}

namespace {

bool isPlayableMono(const WAVParseResult& audio, std::int64_t length, std::int64_t sampleRate) {
    if (!audio.format || !audio.dataOffset || audio.truncated || *audio.dataOffset == 0) return false;
    if (!audio.sampleCount || static_cast<std::int64_t>(*audio.sampleCount) != length) return false;
    const auto& format = *audio.format;
    if (format.sampleRate != static_cast<std::uint64_t>(sampleRate) || format.channels != 1) return false;
    if (format.blockAlign != format.bitsPerSample / 8) return false;
    if (format.audioFormat == 1)
        return format.bitsPerSample == 16 || format.bitsPerSample == 24 || format.bitsPerSample == 32;
    return format.audioFormat == 3 && format.bitsPerSample == 32;
}

}  // namespace

PlaybackTimeline clickTimeline(const PlaybackTimeline& timeline) {
    auto clicks = timeline;
    clicks.clips.clear();
    for (const auto& placement : clickPlacements(timeline)) {
        const auto& entry = timeline.manifest.setlist[placement.song];
        const auto length = entry.endFrame - entry.startFrame;
        auto header = WAVFileHeaderReader::read(placement.url, WAVFileHeaderReader::defaultWindowBytes);
        require(isPlayableMono(header.result, length, timeline.rate()) && placement.ports.size() == 1,
                uiText(entry.title + "／click的WAV規格與Show不符。",
                       "The click WAV of " + entry.title + " does not match the show format."));
        clicks.clips.push_back(
            {placement.url, placement.from, placement.until, header.result, placement.ports, false});
    }
    return clicks;
}

}  // namespace oravi
