// What one handoff hands over, gathered from a package that passed the timeline loader: per song
// its audio files with their outputs and times, its tempo map and its cues.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "CueSheet.h"
#include "model/ShowProject.h"
#include "package/PlaybackTimeline.h"
#include "tempo/TempoMap.h"

namespace corvane {

struct AudioFile {
    std::string role;
    std::filesystem::path source;     // inside the package; empty for the timecode, which is generated
    std::vector<std::int64_t> ports;  // the role's physical outputs; one per channel
    std::int64_t from = 0;            // show frames, as the timeline loader placed the clip
    std::int64_t until = 0;           // exclusive; in-ear roles stop where the next handed-over song starts
    std::string file;                 // its file name in the handoff, "<role>.wav" made portable

    bool generated() const { return source.empty(); }
};

struct Song {
    oravi::ShowManifest::Entry entry;
    std::string folder;            // its folder name in the handoff: the entry id made portable
    oravi::TempoMap tempo;         // the package's tempo.json of the song
    std::vector<AudioFile> audio;  // the stems in manifest order, then the click, then the LTC
    std::vector<Cue> cues;         // in show order
};

struct ShowHandoff {
    std::filesystem::path package;  // resolved root
    std::string packageName;        // its folder's name: what the handoff's texts call it
    std::string title;
    std::int64_t sampleRate = 0;
    std::int64_t timecodeFPS = 0;
    std::vector<oravi::ShowProject::Patch> patch;  // port order, as in the package
    std::vector<Song> songs;                       // setlist order
};

// Gathers the songs of a loaded package: all of them, or only the entry named (which must exist).
// When the patch has an "ltc" row every song also gets its timecode audio on that row's ports,
// from the song's start until the next song starts: two timecodes mixed in an overlap would be
// read as neither. The cut at the next song (timecode, click and in-ear roles) is made only when
// that song is handed over too: a one-song update has no next song to give way to.
ShowHandoff gatherHandoff(const oravi::PlaybackTimeline& timeline, const std::optional<std::string>& entry);

// The package-relative file of a song's role, as the manifest's media keys name it.
std::string mediaPath(const oravi::ShowManifest::Entry& entry, const std::string& role);

// Where the handoff puts things, relative to its folder: "Audio/<entry id>/<role>.wav" and
// "Tempo/<entry id>.mid", with the portable names gatherHandoff gave ids and roles.
std::string audioPath(const Song& song, const AudioFile& file);
std::string tempoPath(const Song& song);

}  // namespace corvane
