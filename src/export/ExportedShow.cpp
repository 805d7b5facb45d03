/*
 * Converts a show package's manifest and its setlist songs to JSON through nlohmann's `to_json`
 * hooks, which `nlohmann::json(show)` calls.
 */
#include "export/ExportedShow.h"

namespace oravi {

// Called for each element when `setlist` is serialised; keys are fixed names, and `stems` is
// converted by its own `to_json`.
void to_json(nlohmann::json& out, const ScheduledSong& song) {
    out = {{"index", song.index},
           {"entry", song.entry},
           {"title", song.title},
           {"revisionTitle", song.revisionTitle},
           {"startFrame", song.startFrame},
           {"endFrame", song.endFrame},
           {"tempoSource", song.tempoSource},
           {"folder", song.folder},
           {"stems", song.stems}};
}

// `media` becomes a JSON object keyed by package-relative path.
void to_json(nlohmann::json& out, const ExportedShow& show) {
    out = {{"schema", show.schema},
           {"title", show.title},
           {"sampleRate", show.sampleRate},
           {"timecodeFPS", show.timecodeFPS},
           {"media", show.media},
           {"setlist", show.setlist},
           {"patch", show.patch}};
}

}  // namespace oravi
