/*
 * Keeps at most one open Project and applies named JSON commands to it, returning a small JSON
 * answer for each. execute checks that the parameters form an object and dispatches by exact
 * command name. Every handler except session.new and session.open first goes through project(),
 * which fails while no session is open. Parameters are pulled through member, integer, text,
 * integers and existingFile, which turn a missing or mistyped value into a CommandError naming the
 * key. Handlers validate before they change anything, so a rejected command leaves the project as
 * it was. document_ remembers the path last saved to or opened.
 */
#include "Session.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <set>

#include "tempo/TempoMap.h"
#include "wav/WAVFileHeaderReader.h"

namespace oravi::quaverloom {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// A tempo file larger than this is not a tempo file.
constexpr std::uintmax_t midiFileBound = 16 * 1024 * 1024;

const json& member(const json& params, const char* key) {
    const auto found = params.find(key);
    if (found == params.end()) throw CommandError(std::string("The parameter \"") + key + "\" is missing.");
    return *found;
}

std::int64_t integer(const json& params, const char* key) {
    const auto& value = member(params, key);
    // Only a JSON integer passes: 3.0 and "3" are refused. So is an unsigned value above
    // INT64_MAX, such as 2^63, which has no int64 form.
    if (!value.is_number_integer() || (value.is_number_unsigned() && value.get<std::uint64_t>() > INT64_MAX))
        throw CommandError(std::string("The parameter \"") + key + "\" must be an integer.");
    return value.get<std::int64_t>();
}

std::string text(const json& params, const char* key) {
    const auto& value = member(params, key);
    if (!value.is_string())
        throw CommandError(std::string("The parameter \"") + key + "\" must be a string.");
    return value.get<std::string>();
}

std::vector<std::int64_t> integers(const json& params, const char* key) {
    const auto& value = member(params, key);
    // An empty list is refused here, so the track commands never act on nothing; duplicate entries
    // pass through.
    if (!value.is_array() || value.empty())
        throw CommandError(std::string("The parameter \"") + key +
                           "\" must be a non-empty list of integers.");
    std::vector<std::int64_t> out;
    for (const auto& item : value) {
        if (!item.is_number_integer() || (item.is_number_unsigned() && item.get<std::uint64_t>() > INT64_MAX))
            throw CommandError(std::string("The parameter \"") + key +
                               "\" must be a non-empty list of integers.");
        out.push_back(item.get<std::int64_t>());
    }
    return out;
}

// An absolute path to an existing regular file.
fs::path existingFile(const json& params) {
    const fs::path path = text(params, "path");
    // Relative paths are refused rather than resolved against the working directory.
    if (!path.is_absolute()) throw CommandError("The path \"" + path.string() + "\" is not absolute.");
    std::error_code error;
    // The error_code overload turns a permission or lookup failure into the same no-file message
    // instead of a filesystem exception.
    if (!fs::is_regular_file(path, error))
        throw CommandError("There is no file at \"" + path.string() + "\".");
    return path;
}

template <class Item>
std::int64_t nextID(const std::vector<Item>& items) {
    // Ids start at 1 and are one above the highest in use, so an empty list gives 1 and deleting
    // the top id frees it again: with tracks 1, 2 and 3, deleting 3 makes the next new track 3.
    std::int64_t highest = 0;
    for (const auto& item : items) highest = std::max(highest, item.id);
    return highest + 1;
}

std::string missingTrack(std::int64_t id) { return "Track " + std::to_string(id) + " does not exist."; }

// Ticks of the file's own resolution at the project's 960, rounded half away from zero.
std::int64_t projectTick(std::int64_t tick, std::int64_t ppq) {
    // Tick 240 of a file at 480 per quarter becomes 240 × 960 / 480 = 480; in a file at 96 per
    // quarter, tick 1 becomes 10.
    return static_cast<std::int64_t>(
        std::llround(static_cast<double>(tick) * projectPPQ / static_cast<double>(ppq)));
}

}  // namespace

Project& Session::project() {
    if (!project_) throw CommandError("No session is open: start one with session.new or session.open.");
    return *project_;
}

const Project& Session::project() const {
    if (!project_) throw CommandError("No session is open: start one with session.new or session.open.");
    return *project_;
}

json Session::execute(const std::string& command, const json& params) {
    // Checked once here, so each handler may treat its parameters as an object.
    if (!params.is_object()) throw CommandError("The parameters of \"" + command + "\" must be an object.");
    if (command == "session.new") return newSession(params);
    if (command == "file.import_midi") return importMIDI(params);
    if (command == "track.delete") return deleteTracks(params);
    if (command == "session.scene.add") return addScene(params);
    if (command == "file.import_audio") return importAudio(params);
    if (command == "track.rename") return renameTrack(params);
    if (command == "track.output") return setOutput(params);
    if (command == "session.slot.place") return placeSlot(params);
    if (command == "session.launch_quantize") return setLaunchQuantize(params);
    if (command == "session.save") return saveDocument(params);
    if (command == "session.open") return openDocument(params);
    throw CommandError("Unknown command \"" + command + "\".");
}

json Session::newSession(const json& params) {
    Project fresh;
    fresh.name = text(params, "name");
    fresh.sampleRate = integer(params, "sample_rate");
    fresh.bitDepth = integer(params, "bit_depth");
    // Checked after all three parameters are read, so a missing one is reported first; the bounds
    // are 8000 to 768000 Hz inclusive.
    if (fresh.sampleRate < 8000 || fresh.sampleRate > 768000)
        throw CommandError("The sample rate " + std::to_string(fresh.sampleRate) + " Hz is not supported.");
    if (fresh.bitDepth != 16 && fresh.bitDepth != 24 && fresh.bitDepth != 32)
        throw CommandError("The bit depth " + std::to_string(fresh.bitDepth) +
                           " is not supported (16, 24 or 32).");
    // The old session is replaced only after both checks pass; clearing document_ makes inspect
    // report no document until the next save.
    project_ = std::move(fresh);
    document_.reset();
    return {{"name", project_->name}};
}

json Session::importMIDI(const json& params) {
    auto& session = project();
    const auto path = existingFile(params);
    // The offset is checked before the file's size is taken or the file is opened; any value other
    // than 0 is refused.
    if (integer(params, "at") != 0)
        throw CommandError("A tempo map can only be imported at the session start (at 0).");
    if (fs::file_size(path) > midiFileBound)
        throw CommandError("\"" + path.string() + "\" is too large for a MIDI file.");
    std::ifstream in(path, std::ios::binary);
    // The whole file, capped in size by midiFileBound above, is read into memory for the parser.
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    TempoMap map;
    try {
        map = TempoMap::readSMF(bytes);
    } catch (const std::exception& error) {
        throw CommandError("Could not import \"" + path.string() + "\": " + error.what());
    }
    // The file's tempo and meter become the session's; its note content lands on one MIDI track,
    // which the caller may delete again.
    session.tempo.clear();
    session.meter.clear();
    for (const auto& event : map.tempos)
        session.tempo.push_back({projectTick(event.tick, map.ppq),
                                 60000000.0 / static_cast<double>(event.microsecondsPerQuarter)});
    for (const auto& event : map.meters)
        session.meter.push_back({projectTick(event.tick, map.ppq), event.numerator, event.denominator});
    const auto id = nextID(session.tracks);
    session.tracks.push_back({id, path.stem().string(), "midi", "main"});
    // The note content becomes a clip with source 0, at 0 and 0 frames; the answer lists the new
    // track id so the caller can delete that track.
    session.clips.push_back({nextID(session.clips), id, 0, 0, 0});
    return {{"tracks", {id}}};
}

json Session::deleteTracks(const json& params) {
    auto& session = project();
    const auto ids = integers(params, "tracks");
    for (const auto id : ids)
        if (!session.track(id)) throw CommandError(missingTrack(id));
    // The set drops duplicate ids, so "deleted" counts distinct tracks: [2, 2, 5] reports 2.
    const std::set<std::int64_t> doomed(ids.begin(), ids.end());
    std::erase_if(session.tracks, [&](const Track& track) { return doomed.count(track.id) > 0; });
    // Clips on the deleted tracks are removed too, and each scene loses the slots keyed by those
    // tracks.
    std::erase_if(session.clips, [&](const Clip& clip) { return doomed.count(clip.track) > 0; });
    for (auto& scene : session.scenes)
        for (const auto id : doomed) scene.slots.erase(id);
    return {{"deleted", doomed.size()}};
}

json Session::addScene(const json& params) {
    auto& session = project();
    const auto id = nextID(session.scenes);
    // The name is read before push_back runs, so a missing name adds no scene; names are not
    // checked for emptiness or uniqueness.
    session.scenes.push_back({id, text(params, "name"), {}});
    return {{"scene", id}};
}

json Session::importAudio(const json& params) {
    auto& session = project();
    const auto path = existingFile(params);
    const auto at = integer(params, "at");
    if (at < 0) throw CommandError("A clip cannot start before the session start.");
    std::optional<std::int64_t> track;
    // With a track parameter, that track must exist and be an audio track; without one, a new
    // audio track named after the file is made below.
    if (params.contains("track")) {
        track = integer(params, "track");
        const auto* existing = session.track(*track);
        if (!existing) throw CommandError(missingTrack(*track));
        if (existing->kind != "audio")
            throw CommandError("Track " + std::to_string(*track) + " is not an audio track.");
    }
    WAVFileHeader header;
    try {
        header = WAVFileHeaderReader::read(path);
    } catch (const std::exception& error) {
        throw CommandError("Could not import \"" + path.string() + "\": " + error.what());
    }
    if (!header.result.format) throw CommandError("\"" + path.string() + "\" has no audio format.");
    const auto& format = *header.result.format;
    // The file is placed as it is, so its rate must equal the session's exactly; a 44100 Hz file
    // in a 48000 Hz session is refused.
    if (static_cast<std::int64_t>(format.sampleRate) != session.sampleRate)
        throw CommandError("\"" + path.string() + "\" runs at " + std::to_string(format.sampleRate) +
                           " Hz; the session runs at " + std::to_string(session.sampleRate) + " Hz.");
    if (!header.result.sampleCount)
        throw CommandError("\"" + path.string() + "\" has no whole number of frames.");
    const auto frames = static_cast<std::int64_t>(*header.result.sampleCount);

    // The pool holds each file once, however often it is placed.
    std::int64_t source = 0;
    // Matching is by exact path text; 0 means not found, which works because nextID never hands
    // out 0.
    for (const auto& item : session.sources)
        if (item.path == path.string()) source = item.id;
    if (source == 0) {
        source = nextID(session.sources);
        session.sources.push_back(
            {source, path.string(), static_cast<std::int64_t>(format.channels), frames});
    }
    // The source and the track are created only after every check has passed, so a refused import
    // adds neither.
    if (!track) {
        track = nextID(session.tracks);
        session.tracks.push_back({*track, path.stem().string(), "audio", "main"});
    }
    const auto clip = nextID(session.clips);
    session.clips.push_back({clip, *track, source, at, frames});
    return {{"imported", {{{"track", *track}, {"clip", clip}, {"source", source}}}}};
}

json Session::renameTrack(const json& params) {
    auto& session = project();
    const auto id = integer(params, "track");
    const auto name = text(params, "name");
    if (name.empty()) throw CommandError("A track needs a name.");
    // Searched by hand rather than through Project::track, which only gives const access.
    for (auto& track : session.tracks)
        if (track.id == id) {
            track.name = name;
            return {{"track", id}, {"name", name}};
        }
    throw CommandError(missingTrack(id));
}

json Session::setOutput(const json& params) {
    auto& session = project();
    const auto ids = integers(params, "tracks");
    const auto output = text(params, "output");
    if (output != "main" && output != "none")
        throw CommandError("The output \"" + output + "\" does not exist (main or none).");
    // Every id is checked first, so an unknown one changes no output; duplicates in the list are
    // harmless.
    for (const auto id : ids)
        if (!session.track(id)) throw CommandError(missingTrack(id));
    for (auto& track : session.tracks)
        if (std::find(ids.begin(), ids.end(), track.id) != ids.end()) track.output = output;
    return {{"output", output}};
}

json Session::placeSlot(const json& params) {
    auto& session = project();
    const auto sceneID = integer(params, "scene");
    const auto trackID = integer(params, "track");
    const auto clipID = integer(params, "from_clip");
    auto* scene = session.scene(sceneID);
    if (!scene) throw CommandError("Scene " + std::to_string(sceneID) + " does not exist.");
    if (!session.track(trackID)) throw CommandError(missingTrack(trackID));
    const auto* clip = session.clip(clipID);
    if (!clip) throw CommandError("Clip " + std::to_string(clipID) + " does not exist.");
    // A slot can only launch a clip that lives on the slot's own track.
    if (clip->track != trackID)
        throw CommandError("Clip " + std::to_string(clipID) + " is not on track " + std::to_string(trackID) +
                           ".");
    // Each scene holds one clip per track; placing again on the same track replaces the earlier
    // clip.
    scene->slots[trackID] = clipID;
    return {{"scene", sceneID}, {"track", trackID}, {"clip", clipID}};
}

json Session::setLaunchQuantize(const json& params) {
    // A value must match one of these texts exactly: "1 bar" is accepted, but "1 Bar" and "1bar"
    // are not.
    static const std::set<std::string> values{"none", "1/32",  "1/16",   "1/8",    "1/4",
                                              "1/2",  "1 bar", "2 bars", "4 bars", "8 bars"};
    auto& session = project();
    const auto value = text(params, "value");
    if (!values.count(value)) throw CommandError("The launch quantisation \"" + value + "\" does not exist.");
    session.launchQuantize = value;
    return {{"value", value}};
}

json Session::saveDocument(const json& params) {
    const auto& session = project();
    const fs::path path = text(params, "path");
    if (!path.is_absolute()) throw CommandError("The path \"" + path.string() + "\" is not absolute.");
    std::error_code error;
    // Only the parent folder is checked; the file itself may or may not exist, and save replaces
    // it.
    if (!fs::is_directory(path.parent_path(), error))
        throw CommandError("The folder \"" + path.parent_path().string() + "\" does not exist.");
    save(session, path);
    // Recorded only after save returns, so a failed save keeps the previous document path.
    document_ = path;
    return {{"path", path.string()}};
}

json Session::openDocument(const json& params) {
    const fs::path path = text(params, "path");
    if (!path.is_absolute()) throw CommandError("The path \"" + path.string() + "\" is not absolute.");
    // open either returns a whole project or throws, so a failed open leaves the current session
    // and document untouched.
    project_ = open(path);
    document_ = path;
    return {{"path", path.string()}, {"name", project_->name}};
}

json Session::inspect(const json& arguments) const {
    if (!arguments.is_object()) throw CommandError("The arguments of \"inspect_session\" must be an object.");
    const auto value = toJSON(project());
    // Built from toJSON's output, so the field names match the saved file; the format and version
    // stamps are left out.
    json answer{{"name", value["name"]},
                {"sample_rate", value["sample_rate"]},
                {"bit_depth", value["bit_depth"]},
                {"launch_quantize", value["launch_quantize"]},
                {"document", document_ ? json(document_->string()) : json(nullptr)},
                {"sources", value["sources"]},
                {"tracks", value["tracks"]},
                {"tempo", value["tempo"]},
                {"meter", value["meter"]}};
    // "full" adds how the scenes are laid out; anything short of it keeps the answer small.
    if (arguments.value("detail", std::string()) == "full") {
        answer["scenes"] = value["scenes"];
        answer["clips"] = value["clips"];
    }
    return answer;
}

}  // namespace oravi::quaverloom
