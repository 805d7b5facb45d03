/*
 * Gathers what a handoff needs from a loaded playback timeline: the package's cues grouped by
 * entry, each song's validated tempo map, and one AudioFile per stem, click and ltc role with its
 * range of show samples. Songs stay in setlist order. With `entry` set only that song is gathered,
 * but the clip index still steps over every song, because timeline.clips holds them all. Names
 * come from PortableNames: one set shared by the song folders, and a new set per song for its WAV
 * files.
 */
#include "ShowHandoff.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "PortableName.h"
#include "base/GuardedFiles.h"
#include "package/ClickPlacement.h"
#include "package/PackageLayout.h"

namespace corvane {

namespace fs = std::filesystem;
using oravi::ClickPlacement;
using oravi::ShowManifest;

std::string mediaPath(const ShowManifest::Entry& entry, const std::string& role) {
    return oravi::PackageLayout::roleFile(entry.folder, role);
}

std::string audioPath(const Song& song, const AudioFile& file) {
    return "Audio/" + song.folder + "/" + file.file;
}

std::string tempoPath(const Song& song) { return "Tempo/" + song.folder + ".mid"; }

namespace {

oravi::TempoMap readTempo(const fs::path& root, const ShowManifest::Entry& entry) {
    const auto file = oravi::Velmora::child(oravi::PackageLayout::tempoJSONFile(entry.folder), root);
    // Reads at most 8 MiB (8388608 bytes) of JSON; parse throws on malformed text.
    const auto bytes = oravi::boundedFile(file, 8388608);
    auto map = nlohmann::json::parse(bytes.begin(), bytes.end()).get<oravi::TempoMap>();
    // Validated here because markerMIDI needs a valid map, so every map in a handoff has passed
    // this check.
    map.validate();
    return map;
}

}  // namespace

ShowHandoff gatherHandoff(const oravi::PlaybackTimeline& timeline, const std::optional<std::string>& entry) {
    const auto& manifest = timeline.manifest;
    // An unknown entry id is refused before any file is read.
    if (entry && std::none_of(manifest.setlist.begin(), manifest.setlist.end(),
                              [&](const auto& song) { return song.id() == *entry; }))
        throw std::runtime_error("The package has no setlist entry \"" + *entry + "\".");

    std::map<std::string, std::vector<Cue>> cuesByEntry;
    // Cues keep their table order within each entry; an entry with no cues gets an empty list
    // through operator[] below.
    for (auto& cue : readCues(oravi::Velmora::child(oravi::PackageLayout::cuesTableFile, timeline.root)))
        cuesByEntry[cue.entry].push_back(std::move(cue));

    ShowHandoff handoff{timeline.root,
                        timeline.root.filename().string(),
                        manifest.title,
                        manifest.sampleRate,
                        manifest.timecodeFPS,
                        manifest.patch,
                        {}};
    // The loader made one clip per stem, in setlist order and then stem order; the click is placed
    // as the player places it.
    std::map<std::size_t, ClickPlacement> clicks;
    // Keyed by setlist index, so a song without a click has no entry here.
    for (auto& placement : oravi::clickPlacements(timeline))
        clicks.emplace(placement.song, std::move(placement));
    // ltc files are made only when the patch has a row for the ltc role; they carry no source url.
    const auto ltc = std::find_if(manifest.patch.begin(), manifest.patch.end(), [](const auto& patch) {
        return patch.role == oravi::PackageLayout::ltcRole;
    });
    PortableNames folders;  // "Audio/<entry>" and "Tempo/<entry>.mid" share them
    std::size_t clip = 0;
    for (std::size_t index = 0; index < manifest.setlist.size(); ++index) {
        const auto& scheduled = manifest.setlist[index];
        // firstClip counts the stems of every earlier song, skipped ones included, so the index
        // into timeline.clips stays right when only one entry is gathered.
        const auto firstClip = clip;
        clip += scheduled.stems.size();
        if (entry && scheduled.id() != *entry) continue;
        Song song{scheduled,
                  folders.take(scheduled.id(), "", "Entry"),
                  readTempo(timeline.root, scheduled),
                  {},
                  cuesByEntry[scheduled.id()]};
        for (std::size_t s = 0; s < scheduled.stems.size(); ++s) {
            // at() throws when the timeline holds fewer clips than the setlist has stems.
            const auto& source = timeline.clips.at(firstClip + s);
            song.audio.push_back(
                {scheduled.stems[s].role, source.url, source.ports, source.from, source.until, {}});
        }
        if (const auto click = clicks.find(index); click != clicks.end())
            song.audio.push_back({std::string(oravi::PackageLayout::clickRole),
                                  click->second.url,
                                  click->second.ports,
                                  click->second.from,
                                  click->second.until,
                                  {}});
        if (ltc != manifest.patch.end()) {
            auto until = scheduled.endFrame;
            // A song ending at 500000 whose successor starts at 480000 gets ltc until 480000, so
            // two ltc files never play at once; the last song keeps its own end frame.
            if (index + 1 < manifest.setlist.size())
                until = std::min(until, manifest.setlist[index + 1].startFrame);
            song.audio.push_back({std::string(oravi::PackageLayout::ltcRole),
                                  {},
                                  ltc->ports,
                                  scheduled.startFrame,
                                  until,
                                  {}});
        }
        // Alone in an update, the song plays to its end: the next song is not there to take over.
        if (entry)
            for (auto& file : song.audio) file.until = scheduled.endFrame;
        PortableNames files;
        // Each song gets a new name set, so the same role gives the same <role>.wav name in every
        // song's folder.
        for (auto& file : song.audio) file.file = files.take(file.role, ".wav");
        handoff.songs.push_back(std::move(song));
    }
    return handoff;
}

}  // namespace corvane
