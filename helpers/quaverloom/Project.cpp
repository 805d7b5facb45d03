/*
 * Converts a Project to and from the JSON document it is saved as, writes and reads that document
 * on disk, and renders a text summary of it. toJSON and projectFromJSON mirror each other field
 * for field, with a format string and a version stamped on top that must match exactly on the way
 * back in. save writes through a side file and a rename. open checks the file, parses it and turns
 * every failure into a CommandError naming the path. The lookups by id are linear scans, shared by
 * summary and the session's commands.
 */
#include "Project.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace oravi::quaverloom {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Both values are written into every save and compared on load; changing either makes earlier
// saves unreadable by projectFromJSON.
constexpr int fileVersion = 1;
constexpr const char* fileFormat = "quaverloom stand-in project";

template <class Item>
const Item* find(const std::vector<Item>& items, std::int64_t id) {
    // Returns the first item with a matching id, or null; the pointer points into the vector and
    // goes stale once that vector is reallocated or erased from.
    for (const auto& item : items)
        if (item.id == id) return &item;
    return nullptr;
}

std::string bpmText(double bpm) {
    char text[64];
    // %.6g drops trailing zeros and keeps six significant digits: 120.0 prints as "120" and
    // 123.456789 as "123.457".
    std::snprintf(text, sizeof text, "%.6g", bpm);
    return text;
}

}  // namespace

const Track* Project::track(std::int64_t id) const { return find(tracks, id); }
const Clip* Project::clip(std::int64_t id) const { return find(clips, id); }
const Source* Project::source(std::int64_t id) const { return find(sources, id); }
// The only lookup that hands back a mutable item, so a caller can edit a scene's slots in place;
// the const_cast reuses the const find template over this non-const project's own vector.
Scene* Project::scene(std::int64_t id) { return const_cast<Scene*>(find(scenes, id)); }

json toJSON(const Project& project) {
    json sources = json::array(), tracks = json::array(), clips = json::array(), scenes = json::array();
    json tempo = json::array(), meter = json::array();
    for (const auto& source : project.sources)
        sources.push_back({{"id", source.id},
                           {"path", source.path},
                           {"channels", source.channels},
                           {"frames", source.frames}});
    for (const auto& track : project.tracks)
        tracks.push_back(
            {{"id", track.id}, {"name", track.name}, {"kind", track.kind}, {"output", track.output}});
    for (const auto& clip : project.clips)
        clips.push_back({{"id", clip.id},
                         {"track", clip.track},
                         {"source", clip.source},
                         {"at", clip.at},
                         {"frames", clip.frames}});
    for (const auto& scene : project.scenes) {
        json slots = json::array();
        // JSON object keys must be strings, so the track-to-clip map goes out as an array of
        // pairs, in ascending track id as the map keeps them.
        for (const auto& [track, clip] : scene.slots) slots.push_back({{"track", track}, {"clip", clip}});
        scenes.push_back({{"id", scene.id}, {"name", scene.name}, {"slots", slots}});
    }
    for (const auto& point : project.tempo) tempo.push_back({{"tick", point.tick}, {"bpm", point.bpm}});
    for (const auto& point : project.meter)
        meter.push_back(
            {{"tick", point.tick}, {"numerator", point.numerator}, {"denominator", point.denominator}});
    return {{"format", fileFormat},
            {"version", fileVersion},
            {"name", project.name},
            {"sample_rate", project.sampleRate},
            {"bit_depth", project.bitDepth},
            {"launch_quantize", project.launchQuantize},
            {"sources", sources},
            {"tracks", tracks},
            {"clips", clips},
            {"scenes", scenes},
            {"tempo", tempo},
            {"meter", meter}};
}

Project projectFromJSON(const json& value) {
    try {
        // Checked before anything else is read. The CommandError thrown here is not a
        // json::exception, so it passes the catch below unchanged.
        if (value.at("format") != fileFormat || value.at("version") != fileVersion)
            throw CommandError("it was not saved by this utility");
        Project project;
        project.name = value.at("name").get<std::string>();
        project.sampleRate = value.at("sample_rate").get<std::int64_t>();
        project.bitDepth = value.at("bit_depth").get<std::int64_t>();
        project.launchQuantize = value.at("launch_quantize").get<std::string>();
        // at() makes every key mandatory and get<>() enforces its type. A missing key or a wrong
        // type raises a json::exception, which is rethrown below as a CommandError carrying the
        // library's message. Fields are listed in each struct's declaration order.
        for (const auto& item : value.at("sources"))
            project.sources.push_back({item.at("id").get<std::int64_t>(), item.at("path").get<std::string>(),
                                       item.at("channels").get<std::int64_t>(),
                                       item.at("frames").get<std::int64_t>()});
        for (const auto& item : value.at("tracks"))
            project.tracks.push_back({item.at("id").get<std::int64_t>(), item.at("name").get<std::string>(),
                                      item.at("kind").get<std::string>(),
                                      item.at("output").get<std::string>()});
        for (const auto& item : value.at("clips"))
            project.clips.push_back({item.at("id").get<std::int64_t>(), item.at("track").get<std::int64_t>(),
                                     item.at("source").get<std::int64_t>(), item.at("at").get<std::int64_t>(),
                                     item.at("frames").get<std::int64_t>()});
        for (const auto& item : value.at("scenes")) {
            Scene scene{item.at("id").get<std::int64_t>(), item.at("name").get<std::string>(), {}};
            for (const auto& slot : item.at("slots"))
                scene.slots[slot.at("track").get<std::int64_t>()] = slot.at("clip").get<std::int64_t>();
            project.scenes.push_back(std::move(scene));
        }
        for (const auto& item : value.at("tempo"))
            project.tempo.push_back({item.at("tick").get<std::int64_t>(), item.at("bpm").get<double>()});
        for (const auto& item : value.at("meter"))
            project.meter.push_back({item.at("tick").get<std::int64_t>(),
                                     item.at("numerator").get<std::int64_t>(),
                                     item.at("denominator").get<std::int64_t>()});
        return project;
    } catch (const json::exception& error) {
        throw CommandError(error.what());
    }
}

void save(const Project& project, const fs::path& path) {
    // A save replaces the document as a whole: the new text goes to a file beside it and is
    // renamed over the old one, so a failed save never leaves half a project behind.
    const auto text = toJSON(project).dump(2) + "\n";
    // The side file sits next to the target, e.g. /shows/Show.qloom becomes
    // /shows/Show.qloom.saving, so the rename stays within one folder.
    auto partial = path;
    partial += ".saving";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Closing before the check makes a failed flush of buffered text show up in the stream
        // state, alongside a failed open or write.
        out.close();
        if (!out) {
            std::error_code ignored;
            fs::remove(partial, ignored);
            throw CommandError("Could not save \"" + path.string() + "\".");
        }
    }
    std::error_code error;
    fs::rename(partial, path, error);
    if (error) {
        // Removing the side file reuses the error code, so a failed cleanup is ignored and the
        // caller only sees the save failure.
        fs::remove(partial, error);
        throw CommandError("Could not save \"" + path.string() + "\".");
    }
}

Project open(const fs::path& path) {
    std::error_code error;
    // The error_code overload keeps a permission or path error from throwing. Any such case, like
    // a directory at the path, reads as no project file.
    if (!fs::is_regular_file(path, error))
        throw CommandError("There is no project file at \"" + path.string() + "\".");
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) throw CommandError("Could not read \"" + path.string() + "\".");
    try {
        // Both a parse error and a CommandError from projectFromJSON land in the catch, so a wrong
        // format reads as "... is not a project file: it was not saved by this utility".
        return projectFromJSON(json::parse(text.str()));
    } catch (const std::exception& failure) {
        throw CommandError("\"" + path.string() + "\" is not a project file: " + failure.what());
    }
}

std::string summary(const Project& project) {
    std::ostringstream out;
    out << project.name << " — " << project.sampleRate << " Hz, " << project.bitDepth
        << "-bit, launch quantize " << project.launchQuantize << "\n";
    out << "Tempo:";
    // An empty map prints "(none)", so each heading line has content.
    if (project.tempo.empty()) out << " (none)";
    for (const auto& point : project.tempo)
        out << " " << bpmText(point.bpm) << " BPM at tick " << point.tick << ";";
    out << "\nMeter:";
    if (project.meter.empty()) out << " (none)";
    for (const auto& point : project.meter)
        out << " " << point.numerator << "/" << point.denominator << " at tick " << point.tick << ";";
    out << "\nScenes: " << project.scenes.size() << "\n";
    for (const auto& scene : project.scenes) {
        out << "  " << scene.name << "\n";
        // A slot whose track, clip or the clip's source is gone prints a placeholder instead of
        // failing, with frame 0 when the clip itself is missing.
        for (const auto& [trackID, clipID] : scene.slots) {
            const auto* track = project.track(trackID);
            const auto* clip = project.clip(clipID);
            const auto* source = clip ? project.source(clip->source) : nullptr;
            out << "    " << (track ? track->name : "(missing track)") << ": "
                << (source ? source->path : std::string("(missing source)")) << " at frame "
                << (clip ? clip->at : 0) << "\n";
        }
    }
    out << "Tracks: " << project.tracks.size() << "\n";
    for (const auto& track : project.tracks) {
        std::size_t clips = 0;
        // Counts by scanning all clips once per track, so the cost grows with tracks times clips;
        // one clip prints as "1 clip".
        for (const auto& clip : project.clips) clips += clip.track == track.id ? 1 : 0;
        out << "  " << track.name << " (" << track.kind << ", output " << track.output << ", " << clips
            << (clips == 1 ? " clip" : " clips") << ")\n";
    }
    out << "Sources: " << project.sources.size() << "\n";
    for (const auto& source : project.sources)
        out << "  " << source.path << " (" << source.channels << " ch, " << source.frames << " frames)\n";
    return out.str();
}

}  // namespace oravi::quaverloom
