/*
 * Converts the manifest and its setlist entries to and from JSON through nlohmann's
 * to_json/from_json hooks. Reading a manifest therefore reaches the Entry reader for each setlist
 * item, and the SetEntry and Patch readers of ShowProject. Writing emits every field. Reading
 * takes keys through the jsonfield helpers and rebuilds each container from empty.
 */
#include "package/ShowManifest.h"

#include "base/JSONFields.h"

namespace oravi {

using namespace jsonfield;

void to_json(nlohmann::json& out, const ShowManifest::Entry& entry) {
    out = {{"index", entry.index},
           {"entry", entry.entry},
           {"title", entry.title},
           {"revisionTitle", entry.revisionTitle},
           {"startFrame", entry.startFrame},
           {"endFrame", entry.endFrame},
           {"tempoSource", entry.tempoSource},
           {"folder", entry.folder},
           {"stems", entry.stems}};
}

void to_json(nlohmann::json& out, const ShowManifest& manifest) {
    out = {{"schema", manifest.schema},
           {"title", manifest.title},
           {"sampleRate", manifest.sampleRate},
           {"timecodeFPS", manifest.timecodeFPS},
           {"media", manifest.media},
           {"setlist", manifest.setlist},
           {"patch", manifest.patch}};
}

void from_json(const nlohmann::json& in, ShowManifest::Entry& entry) {
    entry.entry = required(in, "entry").get<ShowProject::SetEntry>();
    entry.title = string(required(in, "title"));
    entry.revisionTitle = string(required(in, "revisionTitle"));
    entry.startFrame = int64(required(in, "startFrame"));
    entry.endFrame = int64(required(in, "endFrame"));
    entry.folder = string(required(in, "folder"));
    // Kept by the export, but nothing a reader relies on.
    if (const auto* index = optional(in, "index")) entry.index = int64(*index);
    // When either key is absent the field keeps its previous value, which is the default for an
    // entry made by get<Entry>().
    if (const auto* source = optional(in, "tempoSource")) entry.tempoSource = string(*source);
    // Cleared first, so reading into an entry that already has stems replaces them instead of
    // appending.
    entry.stems.clear();
    // Each stem record gives only role and channels, and the other members of Stem stay at their
    // defaults.
    for (const auto& record : array(required(in, "stems"))) {
        Stem stem;
        stem.role = string(required(record, "role"));
        stem.channels = int64(required(record, "channels"));
        entry.stems.push_back(std::move(stem));
    }
}

void from_json(const nlohmann::json& in, ShowManifest& manifest) {
    manifest.schema = int64(required(in, "schema"));
    manifest.title = string(required(in, "title"));
    manifest.sampleRate = int64(required(in, "sampleRate"));
    manifest.timecodeFPS = int64(required(in, "timecodeFPS"));
    manifest.media.clear();
    // Each value goes through the string helper, and the map orders paths by key whatever their
    // order in the file.
    for (const auto& [path, digest] : object(required(in, "media")).items())
        manifest.media[path] = string(digest);
    manifest.setlist.clear();
    for (const auto& entry : array(required(in, "setlist")))
        manifest.setlist.push_back(entry.get<ShowManifest::Entry>());
    manifest.patch.clear();
    for (const auto& row : array(required(in, "patch")))
        manifest.patch.push_back(row.get<ShowProject::Patch>());
}

}  // namespace oravi
