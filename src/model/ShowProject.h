// The show worksheet: the one file a music director writes by hand.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tempo/TempoMap.h"

namespace oravi {

struct ShowProject {
    enum class Destination { foh, iem, control };

    struct Patch {
        std::string role;
        Destination destination = Destination::foh;
        std::vector<std::int64_t> ports;  // one port is mono, two a stereo pair
    };

    // A per-stem override, keyed by the stem's file name in the song folder.
    struct Placement {
        std::optional<std::string> role;
        std::optional<std::int64_t> frames;  // start offset in samples
        bool operator==(const Placement&) const = default;
    };

    struct Cue {
        std::int64_t tick = 0;
        std::string name;
        bool operator==(const Cue&) const = default;
    };

    struct Revision {
        std::string id;
        std::string title;
        std::string folder;  // relative to the worksheet's folder
        std::optional<bool> commonStart;
        std::optional<std::uint64_t> bwfOrigin;  // BWF time reference that counts as the song start
        std::optional<std::int64_t> lengthFrames;
        std::optional<std::map<std::string, Placement>> stems;
        std::optional<TempoMap> tempo;
        std::optional<std::string> midiFile;  // relative to the song folder
        std::vector<Cue> cues;
    };

    struct Song {
        std::string id;
        std::string title;
        std::vector<Revision> revisions;
    };

    struct SetEntry {
        std::string id;
        std::string song;
        std::string revision;
        std::int64_t overlapFrames = 0;
        std::int64_t timecodeStartFrame = 0;
    };

    std::int64_t schema = 1;
    std::string title;
    std::int64_t sampleRate = 48000;
    std::int64_t timecodeFPS = 25;
    std::vector<Patch> patch;
    std::vector<Song> songs;
    std::vector<SetEntry> setlist;
};

// "FOH", "IEM", "CONTROL": matched exactly.
std::string rawValue(ShowProject::Destination destination);
std::optional<ShowProject::Destination> destinationFromRaw(const std::string& raw);
// "FOH", "IEM", and "控制" / "Control" in the current language.
std::string label(ShowProject::Destination destination);

// The worksheet's JSON form: strict on reading (required keys with their exact JSON types, null is
// absent, unknown keys ignored), writing only present optional fields.
void to_json(nlohmann::json& out, const ShowProject::Patch& value);
void from_json(const nlohmann::json& in, ShowProject::Patch& value);
void to_json(nlohmann::json& out, const ShowProject::Placement& value);
void from_json(const nlohmann::json& in, ShowProject::Placement& value);
void to_json(nlohmann::json& out, const ShowProject::Cue& value);
void from_json(const nlohmann::json& in, ShowProject::Cue& value);
void to_json(nlohmann::json& out, const ShowProject::Revision& value);
void from_json(const nlohmann::json& in, ShowProject::Revision& value);
void to_json(nlohmann::json& out, const ShowProject::Song& value);
void from_json(const nlohmann::json& in, ShowProject::Song& value);
void to_json(nlohmann::json& out, const ShowProject::SetEntry& value);
void from_json(const nlohmann::json& in, ShowProject::SetEntry& value);
void to_json(nlohmann::json& out, const ShowProject& value);
void from_json(const nlohmann::json& in, ShowProject& value);

// Decodes worksheet bytes; fails with the JSON library's error.
ShowProject decodeShowProject(const std::vector<std::uint8_t>& bytes);

}  // namespace oravi
