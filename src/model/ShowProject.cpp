/*
 * Converts the show worksheet between its structs and JSON, and maps destinations to and from
 * their text forms. Each from_json reads required fields through the jsonfield helpers and sets
 * optional ones only when their key is present. Each to_json writes optional fields only when they
 * are set. decodeShowProject parses the bytes and descends through ShowProject's from_json into
 * patch rows, songs, revisions, cues, placements and setlist entries.
 */
#include "model/ShowProject.h"

#include "base/JSONFields.h"
#include "base/JSONParse.h"
#include "base/Messages.h"
#include "base/VisibleText.h"

namespace oravi {

using nlohmann::json;
using namespace jsonfield;

namespace {

// Keeps the JSON array's order. The first element that fails to convert ends the whole read with
// its exception, and no partial vector is returned.
template <class T>
std::vector<T> arrayOf(const json& value) {
    std::vector<T> out;
    for (const auto& element : array(value)) out.push_back(element.get<T>());
    return out;
}

}  // namespace

std::string rawValue(ShowProject::Destination destination) {
    switch (destination) {
        case ShowProject::Destination::foh:
            return "FOH";
        case ShowProject::Destination::iem:
            return "IEM";
        case ShowProject::Destination::control:
            return "CONTROL";
    }
    // Reached only when the enum holds a value outside its three enumerators. It returns the FOH
    // text instead of running off the end of the function.
    return "FOH";
}

std::optional<ShowProject::Destination> destinationFromRaw(const std::string& raw) {
    if (raw == "FOH") return ShowProject::Destination::foh;
    if (raw == "IEM") return ShowProject::Destination::iem;
    if (raw == "CONTROL") return ShowProject::Destination::control;
    return std::nullopt;
}

std::string label(ShowProject::Destination destination) {
    // Only control is translated. FOH and IEM show their raw text in either language.
    if (destination == ShowProject::Destination::control) return uiText("控制", "Control");
    return rawValue(destination);
}

void to_json(json& out, const ShowProject::Patch& value) {
    out = {{"role", value.role}, {"destination", rawValue(value.destination)}, {"ports", value.ports}};
}

void from_json(const json& in, ShowProject::Patch& value) {
    value.role = string(required(in, "role"));
    const auto& destination = required(in, "destination");
    // The lookup is exact and case-sensitive, so "foh" or "Foh" ends in the type_error below.
    const auto parsed = destinationFromRaw(string(destination));
    // 302 is the JSON library's type_error id. Passing &destination lets the library locate the
    // offending value when its diagnostics are enabled.
    if (!parsed)
        throw json::type_error::create(302,
                                       "unknown destination \"" +
                                           visibleText(destination.get<std::string>()) +
                                           "\"; expected FOH, IEM or CONTROL",
                                       &destination);
    value.destination = *parsed;
    // from_json may fill an existing Patch, so ports is cleared before appending. Without this,
    // ports from an earlier value would stay ahead of the new ones.
    value.ports.clear();
    for (const auto& port : array(required(in, "ports"))) value.ports.push_back(int64(port));
}

void to_json(json& out, const ShowProject::Placement& value) {
    out = json::object();
    if (value.role) out["role"] = *value.role;
    if (value.frames) out["frames"] = *value.frames;
}

void from_json(const json& in, ShowProject::Placement& value) {
    object(in);
    // Both fields are reset for the same reason: a key missing from the JSON then leaves its field
    // empty instead of keeping an earlier value.
    value.role.reset();
    value.frames.reset();
    if (const auto* role = optional(in, "role")) value.role = string(*role);
    if (const auto* frames = optional(in, "frames")) value.frames = int64(*frames);
}

void to_json(json& out, const ShowProject::Cue& value) { out = {{"tick", value.tick}, {"name", value.name}}; }

void from_json(const json& in, ShowProject::Cue& value) {
    value.tick = int64(required(in, "tick"));
    value.name = string(required(in, "name"));
}

void to_json(json& out, const ShowProject::Revision& value) {
    out = {{"id", value.id}, {"title", value.title}, {"folder", value.folder}, {"cues", value.cues}};
    if (value.commonStart) out["commonStart"] = *value.commonStart;
    if (value.bwfOrigin) out["bwfOrigin"] = *value.bwfOrigin;
    if (value.lengthFrames) out["lengthFrames"] = *value.lengthFrames;
    if (value.stems) {
        json stems = json::object();
        // Stems are written as one object keyed by file name, the same form that from_json reads
        // back.
        for (const auto& [name, placement] : *value.stems) stems[name] = placement;
        out["stems"] = std::move(stems);
    }
    if (value.tempo) out["tempo"] = *value.tempo;
    if (value.midiFile) out["midiFile"] = *value.midiFile;
}

void from_json(const json& in, ShowProject::Revision& value) {
    // Resetting the whole Revision clears every optional field first. A reused object then keeps
    // nothing from an earlier read when a key is absent.
    value = {};
    value.id = string(required(in, "id"));
    value.title = string(required(in, "title"));
    value.folder = string(required(in, "folder"));
    if (const auto* field = optional(in, "commonStart")) value.commonStart = boolean(*field);
    if (const auto* field = optional(in, "bwfOrigin")) value.bwfOrigin = uint64(*field);
    if (const auto* field = optional(in, "lengthFrames")) value.lengthFrames = int64(*field);
    if (const auto* field = optional(in, "stems")) {
        std::map<std::string, ShowProject::Placement> stems;
        for (const auto& [name, placement] : object(*field).items())
            stems[name] = placement.get<ShowProject::Placement>();
        value.stems = std::move(stems);
    }
    if (const auto* field = optional(in, "tempo")) value.tempo = field->get<TempoMap>();
    if (const auto* field = optional(in, "midiFile")) value.midiFile = string(*field);
    value.cues = arrayOf<ShowProject::Cue>(required(in, "cues"));
}

void to_json(json& out, const ShowProject::Song& value) {
    out = {{"id", value.id}, {"title", value.title}, {"revisions", value.revisions}};
}

void from_json(const json& in, ShowProject::Song& value) {
    // Every field here is assigned outright, and the revisions vector is rebuilt by arrayOf, so no
    // reset is needed.
    value.id = string(required(in, "id"));
    value.title = string(required(in, "title"));
    value.revisions = arrayOf<ShowProject::Revision>(required(in, "revisions"));
}

void to_json(json& out, const ShowProject::SetEntry& value) {
    out = {{"id", value.id},
           {"song", value.song},
           {"revision", value.revision},
           {"overlapFrames", value.overlapFrames},
           {"timecodeStartFrame", value.timecodeStartFrame}};
}

void from_json(const json& in, ShowProject::SetEntry& value) {
    value.id = string(required(in, "id"));
    value.song = string(required(in, "song"));
    value.revision = string(required(in, "revision"));
    value.overlapFrames = int64(required(in, "overlapFrames"));
    value.timecodeStartFrame = int64(required(in, "timecodeStartFrame"));
}

void to_json(json& out, const ShowProject& value) {
    // nlohmann::json keeps object keys sorted, so the written keys appear alphabetically and not
    // in the order listed here.
    out = {{"schema", value.schema},           {"title", value.title}, {"sampleRate", value.sampleRate},
           {"timecodeFPS", value.timecodeFPS}, {"patch", value.patch}, {"songs", value.songs},
           {"setlist", value.setlist}};
}

void from_json(const json& in, ShowProject& value) {
    value.schema = int64(required(in, "schema"));
    value.title = string(required(in, "title"));
    value.sampleRate = int64(required(in, "sampleRate"));
    value.timecodeFPS = int64(required(in, "timecodeFPS"));
    value.patch = arrayOf<ShowProject::Patch>(required(in, "patch"));
    value.songs = arrayOf<ShowProject::Song>(required(in, "songs"));
    value.setlist = arrayOf<ShowProject::SetEntry>(required(in, "setlist"));
}

// Both parsing errors and field errors surface as exceptions, and the caller receives either a
// fully read ShowProject or nothing.
ShowProject decodeShowProject(const std::vector<std::uint8_t>& bytes) {
    return parseJSON(bytes).get<ShowProject>();
}

}  // namespace oravi
