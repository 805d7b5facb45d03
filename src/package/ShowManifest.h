// A show package's manifest as the reader sees it: only the keys playback needs.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "model/ShowProject.h"

namespace oravi {

struct ShowManifest {
    struct Media {
        std::string role;  // the stem's file is "<folder>/<role>.wav"
        std::int64_t channels = 0;
    };

    struct Entry {
        ShowProject::SetEntry entry;
        std::string title;
        std::string revisionTitle;
        std::int64_t startFrame = 0;
        std::int64_t endFrame = 0;
        std::string folder;
        std::vector<Media> stems;

        const std::string& id() const { return entry.id; }
    };

    std::int64_t schema = 0;
    std::string title;
    std::int64_t sampleRate = 0;
    std::int64_t timecodeFPS = 0;
    std::map<std::string, std::string> media;  // package-relative path → SHA-256 (lower-case hex)
    std::vector<Entry> setlist;
    std::vector<ShowProject::Patch> patch;
};

void from_json(const nlohmann::json& in, ShowManifest::Media& media);
void from_json(const nlohmann::json& in, ShowManifest::Entry& entry);
void from_json(const nlohmann::json& in, ShowManifest& manifest);

}  // namespace oravi
