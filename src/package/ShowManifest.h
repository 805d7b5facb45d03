// A show package's manifest, "show.json": the one type the export writes and every reader reads.
// Readers take only what playback needs (a stem's role and channels, not its whole record), and
// every key they take is required.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "inspect/Stem.h"
#include "model/ShowProject.h"

namespace oravi {

struct ShowManifest {
    // One song on the show timeline: what scheduling makes and the manifest keeps.
    struct Entry {
        std::int64_t index = 0;  // 1-based position in the setlist
        ShowProject::SetEntry entry;
        std::string title;
        std::string revisionTitle;
        std::int64_t startFrame = 0;  // first show frame of the song
        std::int64_t endFrame = 0;    // show frame just after it
        std::string tempoSource;      // the scan's tempo label
        std::string folder;           // the song's folder inside the package (PackageLayout::songFolder)
        std::vector<Stem> stems;      // read back: each stem's role and channels only

        const std::string& id() const { return entry.id; }
    };

    std::int64_t schema = 1;
    std::string title;
    std::int64_t sampleRate = 0;
    std::int64_t timecodeFPS = 0;
    std::map<std::string, std::string>
        media;  // package-relative path → SHA-256 (lower-case hex), all but show.json
    std::vector<Entry> setlist;
    std::vector<ShowProject::Patch> patch;  // in port order
};

// A song as scheduling places it: an entry of the manifest to be.
using ScheduledSong = ShowManifest::Entry;

void to_json(nlohmann::json& out, const ShowManifest::Entry& entry);
void to_json(nlohmann::json& out, const ShowManifest& manifest);
void from_json(const nlohmann::json& in, ShowManifest::Entry& entry);
void from_json(const nlohmann::json& in, ShowManifest& manifest);

}  // namespace oravi
