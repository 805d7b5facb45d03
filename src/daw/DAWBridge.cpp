/*
 * Builds a DAW project folder from a show package by sending requests to a helper utility through
 * DAWClient. It also launches the editor and playback applications. importPackage loads the
 * timeline, picks the songs and refuses a destination name that is already taken. All writing
 * happens in a staging folder: a new session, each stem and the click imported onto one track per
 * role and placed in one scene per song, then the project saved, reopened and checked against what
 * was imported. Import.json and the three tables are written beside the project, and the folder is
 * flushed and only then moved to its chosen name. Progress counts the bytes of the .wav files
 * imported.
 */
#include "daw/DAWBridge.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>

#include "base/Bundle.h"
#include "base/DestinationParts.h"
#include "base/GuardedFiles.h"
#include "base/JSONParse.h"
#include "base/JSONText.h"
#include "base/Messages.h"
#include "base/PlatformError.h"
#include "daw/ChildProcess.h"
#include "daw/DAWClient.h"
#include "io/OutputFile.h"
#include "io/StagingFolder.h"
#include "model/ShowRules.h"
#include "package/PackageLayout.h"
#include "package/PlaybackTimeline.h"

namespace oravi::DAWBridge {

namespace fs = std::filesystem;
using nlohmann::json;

// The folder that holds this bundle; openPlayback looks there for the playback application.
fs::path siblings() { return Bundle::root().parent_path(); }
fs::path editor() { return Bundle::root() / "Contents" / "Helpers" / "ORAVI Kestrune.app"; }
fs::path utility() { return Bundle::root() / "Contents" / "Helpers" / "quaverloom-cli"; }

namespace {

// A missing or non-array member yields a static empty array, so callers can take size() or index
// without checks. Being static keeps the returned reference valid.
const json& arrayOrEmpty(const json& object, const char* key) {
    static const json empty = json::array();
    const auto found = object.find(key);
    return found != object.end() && found->is_array() ? *found : empty;
}

bool isInteger(const json& value) { return value.is_number_integer(); }

// Unsigned values above INT64_MAX are refused so that get<std::int64_t> cannot wrap. Returning
// nullopt means a missing or malformed member never compares equal to an expected value.
std::optional<std::int64_t> integerMember(const json& object, const char* key) {
    if (!object.is_object()) return std::nullopt;
    const auto found = object.find(key);
    if (found == object.end() || !isInteger(*found)) return std::nullopt;
    if (found->is_number_unsigned() && found->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
        return std::nullopt;
    return found->get<std::int64_t>();
}

// A tick at 960 per quarter, rounded half away from zero; nothing when it leaves the 64-bit range.
std::optional<std::int64_t> dawTick(std::int64_t tick, std::int64_t ppq) {
    // Worked in double. At ppq 480, tick 1000 gives 2000. At ppq 384, tick 1 gives 2.5, which
    // rounds to 3. The check is written negated so that NaN fails too, for example tick 0 at ppq
    // 0. The upper bound is exclusive because 2^63 does not fit in int64.
    const double converted = std::round(static_cast<double>(tick) * 960.0 / static_cast<double>(ppq));
    if (!(converted >= -9223372036854775808.0 && converted < 9223372036854775808.0)) return std::nullopt;
    return static_cast<std::int64_t>(converted);
}

// The index is 1-based and padded to two digits: index 0 with "Intro" gives "01 Intro". Beyond 99
// the number simply grows.
std::string sceneName(std::size_t index, const std::string& title) {
    char number[32];
    std::snprintf(number, sizeof number, "%02zu", index + 1);
    return std::string(number) + " " + title;
}

}  // namespace

// Checks the DAW's events index by index against the package's map, once the counts match. The
// expected BPM comes from microseconds per quarter: 500000 gives 120, and 0.0001 BPM of difference
// is allowed. A missing bpm stays 0, and a missing tick is nullopt, so either one fails.
void verifyClock(const json& inspect, const TempoMap& map) {
    const auto& tempo = arrayOrEmpty(inspect, "tempo");
    const auto& meter = arrayOrEmpty(inspect, "meter");
    require(tempo.size() == map.tempos.size() && meter.size() == map.meters.size(),
            "DAW速度或拍號事件數不符。", "The DAW has a different number of tempo or meter events.");
    for (std::size_t i = 0; i < map.tempos.size(); ++i) {
        const auto& event = map.tempos[i];
        const auto expectedTick = dawTick(event.tick, map.ppq);
        const double expectedBPM = 60000000.0 / static_cast<double>(event.microsecondsPerQuarter);
        const auto& entry = tempo[i];
        double bpm = 0;
        if (entry.is_object()) {
            const auto found = entry.find("bpm");
            if (found != entry.end() && found->is_number()) bpm = found->get<double>();
        }
        require(expectedTick && integerMember(entry, "tick") == expectedTick &&
                    std::fabs(bpm - expectedBPM) < 0.0001,
                "DAW速度圖轉換後有差異。", "The DAW tempo map differs after conversion.");
    }
    for (std::size_t i = 0; i < map.meters.size(); ++i) {
        const auto& event = map.meters[i];
        const auto& entry = meter[i];
        require(dawTick(event.tick, map.ppq) &&
                    integerMember(entry, "tick") == dawTick(event.tick, map.ppq) &&
                    integerMember(entry, "numerator") == event.numerator &&
                    integerMember(entry, "denominator") == event.denominator,
                "DAW拍號轉換後有差異。", "The DAW meter differs after conversion.");
    }
}

namespace {

using Selection = std::vector<const ShowManifest::Entry*>;

// The songs to import: the one asked for, or the whole setlist.
Selection selectedSongs(const ShowManifest& manifest, const ImportMode& mode) {
    // Exactly one match is required, so a setlist holding the same id twice also fails. The
    // pointers lead into manifest.setlist, which must outlive the selection.
    Selection selected;
    if (mode.song) {
        for (const auto& entry : manifest.setlist)
            if (entry.id() == *mode.song) selected.push_back(&entry);
        require(selected.size() == 1, "找不到要編輯的歌曲。", "The song to edit was not found.");
    } else {
        for (const auto& entry : manifest.setlist) selected.push_back(&entry);
    }
    return selected;
}

// The DAW folder to create, refused when its name is taken.
DestinationParts checkedTarget(const fs::path& destination) {
    // lstat counts a symbolic link at the name as taken rather than following it. Any error other
    // than ENOENT is reported instead of being treated as a free name.
    auto target = splitDestination(destination);
    struct stat status {};
    const bool exists = ::lstat(target.path().c_str(), &status) == 0;
    if (!exists && errno != ENOENT) throwPlatformError("inspect", target.path());
    require(!exists, "DAW工作資料夾已存在，請選新名稱。",
            "That DAW folder already exists. Choose a new name.");
    return target;
}

// The bytes are those of the audio files handed to the DAW, counted as each is imported.
void beginImport(ProgressTracker& tracker, const PlaybackTimeline& timeline, const Selection& selected) {
    // Adds up the .wav files under each selected song's folder. The trailing "/" keeps folder
    // "Song1" from matching "Song10/…". Sizes that cannot be read count as 0, just as importAudio
    // advances by 0 for them.
    if (!tracker.active()) return;
    std::int64_t total = 0;
    for (const auto* entry : selected)
        for (const auto& file : timeline.manifest.media)
            if (file.first.starts_with(entry->folder + "/") && file.first.ends_with(".wav")) {
                std::error_code ignored;
                const auto size = fs::file_size(timeline.root / file.first, ignored);
                if (!ignored) total += static_cast<std::int64_t>(size);
            }
    tracker.begin(ProgressStep::importing, total, selected.size());
}

// Opens a new session; for one song, its tempo map comes from the song's tempo.mid, whose own
// tracks are then removed.
void startSession(DAWClient& client, const PlaybackTimeline& timeline, const Selection& selected,
                  const ImportMode& mode) {
    client.execute("session.new", {{"name", mode.song ? selected.front()->title : timeline.manifest.title},
                                   {"sample_rate", timeline.rate()},
                                   {"bit_depth", 24}});
    if (!mode.song) return;
    const auto midi = Velmora::child(PackageLayout::tempoMIDIFile(selected.front()->folder), timeline.root);
    // The MIDI import's own tracks are deleted only when the answer lists a non-empty array of
    // integers. Otherwise they stay, and saveAndVerify's track count will then differ.
    const auto answer = client.execute("file.import_midi", {{"path", midi.string()}, {"at", 0}});
    const auto tracks = answer.find("tracks");
    if (tracks != answer.end() && tracks->is_array() && !tracks->empty()) {
        bool allIntegers = true;
        for (const auto& track : *tracks) allIntegers = allIntegers && track.is_number_integer();
        if (allIntegers) client.execute("track.delete", {{"tracks", *tracks}});
    }
}

// trackOfRole holds the track made on a role's first import. clips counts placed clips and is
// later compared with the reopened project's sources.
struct ImportedAudio {
    std::map<std::string, std::int64_t> trackOfRole;
    std::int64_t clips = 0;
};

// One scene per song; each stem and the click go onto their role's track (made and routed on its
// first use) and into the song's scene.
ImportedAudio importAudio(DAWClient& client, const PlaybackTimeline& timeline, const Selection& selected,
                          ProgressTracker& tracker) {
    // emplace keeps the first patch row when a role appears twice.
    std::map<std::string, const ShowProject::Patch*> routing;
    for (const auto& row : timeline.manifest.patch) routing.emplace(row.role, &row);
    ImportedAudio imported;
    auto& trackOfRole = imported.trackOfRole;
    for (std::size_t i = 0; i < selected.size(); ++i) {
        const auto& entry = *selected[i];
        tracker.song(i + 1);
        const auto sceneAnswer = client.execute("session.scene.add", {{"name", sceneName(i, entry.title)}});
        const auto scene = integerMember(sceneAnswer, "scene");
        require(scene.has_value(), "DAW沒有建立Scene。", "The DAW did not create the scene.");
        // A single song starts at frame 0. Several songs share one timeline, each at its own
        // startFrame.
        const std::int64_t at = selected.size() == 1 ? 0 : entry.startFrame;
        std::vector<std::string> roles;
        for (const auto& stem : entry.stems) roles.push_back(stem.role);
        roles.emplace_back(PackageLayout::clickRole);
        for (const auto& role : roles) {
            const auto route = routing.find(role);
            require(route != routing.end(), [&] {
                return uiText("DAW匯入找不到" + role + "路由。",
                              "The DAW import found no " + role + " route.");
            });
            const auto file = Velmora::child(PackageLayout::roleFile(entry.folder, role), timeline.root);
            json params{{"path", file.string()}, {"at", at}};
            const auto known = trackOfRole.find(role);
            // Once a role has a track, later songs import onto that same track. The first import
            // lets the DAW create one.
            if (known != trackOfRole.end()) params["track"] = known->second;
            const auto answer = client.execute("file.import_audio", params);
            std::optional<std::int64_t> track, clip;
            if (const auto list = answer.find("imported");
                list != answer.end() && list->is_array() && !list->empty()) {
                track = integerMember(list->front(), "track");
                clip = integerMember(list->front(), "clip");
            }
            require(track && clip, [&] {
                return uiText("DAW沒有匯入" + role + "音軌。",
                              "The DAW did not import the " + role + " track.");
            });
            if (known == trackOfRole.end()) {
                // A role whose destination is not FOH is named with an " [IEM]" suffix and its
                // output is set to "none". Both happen only when the track is created.
                const bool foh = route->second->destination == ShowProject::Destination::foh;
                client.execute("track.rename", {{"track", *track}, {"name", foh ? role : role + " [IEM]"}});
                if (!foh) client.execute("track.output", {{"tracks", {*track}}, {"output", "none"}});
                trackOfRole[role] = *track;
            }
            client.execute("session.slot.place",
                           {{"scene", *scene}, {"track", *track}, {"from_clip", *clip}});
            ++imported.clips;
            std::error_code ignored;
            const auto size = fs::file_size(file, ignored);
            tracker.advance(ignored ? 0 : static_cast<std::int64_t>(size));
        }
    }
    return imported;
}

// Saves the project, reopens it and checks that it holds what was imported (and, for one song, the
// tempo map of its tempo.json); returns the number of sources the reopened project lists.
std::size_t saveAndVerify(DAWClient& client, const fs::path& document, const ImportedAudio& imported,
                          const PlaybackTimeline& timeline, const Selection& selected,
                          const ImportMode& mode) {
    client.execute("session.launch_quantize", {{"value", "none"}});
    client.execute("session.save", {{"path", document.string()}});
    // The project is reopened from the saved file, so the checks below see what was written to
    // disk.
    client.execute("session.open", {{"path", document.string()}});
    const auto inspect = client.tool("inspect_session", {{"detail", "full"}});
    const auto sources = arrayOrEmpty(inspect, "sources").size();
    // Two songs with drums and bass stems give 6 clips (click included) and 3 tracks: drums, bass
    // and click. A leftover MIDI track would make the track count differ.
    require(sources == static_cast<std::size_t>(imported.clips) &&
                arrayOrEmpty(inspect, "tracks").size() == imported.trackOfRole.size(),
            "DAW工程重開後來源或音軌數不符。",
            "After reopening, the DAW project has different sources or tracks.");
    if (mode.song) {
        const auto tempoFile =
            Velmora::child(PackageLayout::tempoJSONFile(selected.front()->folder), timeline.root);
        // The tempo file is read up to ShowRules::tempoFileBound before parsing, and
        // decodeJSONFile ties parse failures to that file.
        const auto bytes = boundedFile(tempoFile, ShowRules::tempoFileBound);
        verifyClock(inspect, decodeJSONFile(tempoFile, [&] { return parseJSON(bytes).get<TempoMap>(); }));
    }
    return sources;
}

// Import.json: what the DAW folder was made from, for the tools that read it later.
void writeDescription(const PlaybackTimeline& timeline, const Selection& selected, std::size_t sources,
                      const fs::path& staging) {
    // Unlike routing, operator[] here keeps the last row for a role that appears twice.
    json rolePorts = json::object();
    for (const auto& row : timeline.manifest.patch) rolePorts[row.role] = row.ports;
    json songEntries = json::array();
    json conductorFiles = json::array();
    for (const auto* entry : selected) {
        songEntries.push_back(entry->id());
        conductorFiles.push_back(PackageLayout::tempoMIDIFile(entry->folder));
    }
    const json description{{"arrangementSources", sources},       {"rolePorts", rolePorts},
                           {"sampleRate", timeline.rate()},       {"sessionScenes", selected.size()},
                           {"showPackageID", timeline.packageID}, {"songConductorFiles", conductorFiles},
                           {"songEntries", songEntries}};
    const auto text = oravi::json(description);
    writeNewFile(staging / "Import.json", text.data(), text.size());
}

void copyTables(const PlaybackTimeline& timeline, const fs::path& staging) {
    // The patch, cues and setlist tables are copied under the same relative names as in the
    // package.
    for (const char* table :
         {PackageLayout::patchTableFile, PackageLayout::cuesTableFile, PackageLayout::setlistTableFile})
        copyToNewFile(Velmora::child(table, timeline.root), staging / table);
}

}  // namespace

// The destination is checked before the utility starts, so a taken name fails before any DAW work.
// tracker.finish ends the byte-counted import step before the save and checks.
fs::path importPackage(const fs::path& package, const ImportMode& mode, const fs::path& destination,
                       const fs::path& utilityProgram, ProgressObserver* progress) {
    const auto timeline = PlaybackTimeline::load(package, progress);
    ProgressTracker tracker(progress);
    const auto selected = selectedSongs(timeline.manifest, mode);
    const auto target = checkedTarget(destination);
    const auto parent = resolvedPath(target.folder);
    StagingFolder staging(parent, ".oravi-daw-import-");
    const auto document = staging.path() / "Show.qloom";
    DAWClient client(utilityProgram);
    // Every call to the utility, the first included, gives way to a request to stop.
    client.watch(tracker);
    startSession(client, timeline, selected, mode);
    beginImport(tracker, timeline, selected);
    const auto imported = importAudio(client, timeline, selected, tracker);
    tracker.finish();
    const auto sources = saveAndVerify(client, document, imported, timeline, selected, mode);
    writeDescription(timeline, selected, sources, staging.path());
    copyTables(timeline, staging.path());
    // The folder is flushed before the move, so its contents are on disk before it appears under
    // the chosen name.
    flushFolder(staging.path());
    // The last chance to stop, before the folder takes its final name.
    tracker.checkCancelled();
    // A platform failure here, such as the name having been taken since checkedTarget, becomes a
    // ShowError shown to the user.
    try {
        staging.moveInto(parent / target.name);
    } catch (const PlatformError&) {
        throw ShowError(
            uiText("DAW工作資料夾沒有完成寫入，請確認位置或取新名稱。",
                   "The DAW folder could not be finalized. Check the location or choose a new name."));
    }
    return target.path() / "Show.qloom";
}

// There must be exactly one regular file in Contents/MacOS. None, several, or an unreadable folder
// all fail with ENOENT, because an iteration error leaves the list empty.
fs::path applicationExecutable(const fs::path& application) {
    const auto folder = application / "Contents" / "MacOS";
    std::vector<fs::path> programs;
    std::error_code error;
    for (const auto& item : fs::directory_iterator(folder, error))
        if (item.is_regular_file()) programs.push_back(item.path());
    if (programs.size() != 1) throw PlatformError(ENOENT, "open the application", application);
    return programs.front();
}

void openDocument(const fs::path& document) {
    // The document opens in the editor with QUAVERLOOM_NO_PREFS=1 added to its environment.
    launchDetached(applicationExecutable(editor()), {document.string()}, {{"QUAVERLOOM_NO_PREFS", "1"}});
}

void openPlayback(const fs::path& package) {
    // The playback application is looked for beside this bundle and given the package after
    // --open-show.
    launchDetached(applicationExecutable(siblings() / "ORAVI Liveboard.app"),
                   {"--open-show", package.string()}, {});
}

}  // namespace oravi::DAWBridge
