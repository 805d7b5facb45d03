#include "package/ShowManifest.h"

#include "base/JSONFields.h"

namespace oravi {

using namespace jsonfield;

void from_json(const nlohmann::json& in, ShowManifest::Media& media) {
    media.role = string(required(in, "role"));
    media.channels = int64(required(in, "channels"));
}

void from_json(const nlohmann::json& in, ShowManifest::Entry& entry) {
    entry.entry = required(in, "entry").get<ShowProject::SetEntry>();
    entry.title = string(required(in, "title"));
    entry.revisionTitle = string(required(in, "revisionTitle"));
    entry.startFrame = int64(required(in, "startFrame"));
    entry.endFrame = int64(required(in, "endFrame"));
    entry.folder = string(required(in, "folder"));
    entry.stems.clear();
    for (const auto& stem : array(required(in, "stems")))
        entry.stems.push_back(stem.get<ShowManifest::Media>());
}

void from_json(const nlohmann::json& in, ShowManifest& manifest) {
    manifest.schema = int64(required(in, "schema"));
    manifest.title = string(required(in, "title"));
    manifest.sampleRate = int64(required(in, "sampleRate"));
    manifest.timecodeFPS = int64(required(in, "timecodeFPS"));
    manifest.media.clear();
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
