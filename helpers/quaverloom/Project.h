// The project our DAW utility stand-in keeps in memory and saves as "Show.qloom": a session of
// scenes (one per song), tracks, clips that play pooled audio sources, and a tempo and meter map
// at 960 ticks per quarter note. The editor stand-in reads the same file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace oravi::quaverloom {

// Ticks per quarter note of everything musical in a project.
inline constexpr std::int64_t projectPPQ = 960;

// A failure the utility reports to its caller as the tool's error text.
class CommandError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Source {
    std::int64_t id = 0;
    std::string path;  // absolute path of the audio file, read in place (never copied)
    std::int64_t channels = 0;
    std::int64_t frames = 0;
};

struct Track {
    std::int64_t id = 0;
    std::string name;
    std::string kind;    // "audio" or "midi"
    std::string output;  // "main" or "none"
};

struct Clip {
    std::int64_t id = 0;
    std::int64_t track = 0;
    std::int64_t source = 0;  // 0 for the note content of a MIDI file
    std::int64_t at = 0;      // start in sample frames
    std::int64_t frames = 0;
};

struct Scene {
    std::int64_t id = 0;
    std::string name;
    std::map<std::int64_t, std::int64_t> slots;  // track → clip launched by this scene
};

struct TempoPoint {
    std::int64_t tick = 0;
    double bpm = 0;
};

struct MeterPoint {
    std::int64_t tick = 0;
    std::int64_t numerator = 0;
    std::int64_t denominator = 0;
};

struct Project {
    std::string name;
    std::int64_t sampleRate = 0;
    std::int64_t bitDepth = 0;
    std::string launchQuantize = "1 bar";
    std::vector<Source> sources;
    std::vector<Track> tracks;
    std::vector<Clip> clips;
    std::vector<Scene> scenes;
    std::vector<TempoPoint> tempo;
    std::vector<MeterPoint> meter;

    const Track* track(std::int64_t id) const;
    const Clip* clip(std::int64_t id) const;
    const Source* source(std::int64_t id) const;
    Scene* scene(std::int64_t id);
};

nlohmann::json toJSON(const Project& project);
// Fails with CommandError when the value is not a project in the form toJSON writes.
Project projectFromJSON(const nlohmann::json& value);

// Writes the project file (pretty JSON), replacing an older save of the same document.
void save(const Project& project, const std::filesystem::path& path);
// Reads a project file; CommandError when it cannot be read or is not a project.
Project open(const std::filesystem::path& path);

// What the project holds, as lines of text: the editor's window shows the same.
std::string summary(const Project& project);

}  // namespace oravi::quaverloom
