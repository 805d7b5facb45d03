/*
 * Runs one handoff: writeHandoff loads the package and, for an update, the earlier one, gathers
 * the songs, and checks the output folder before touching it. It then plans every file into three
 * maps: package audio to copy, LTC files to generate and text files with their content. Every
 * planned path is refused if something already exists there. Only then are the copies, the LTC,
 * the texts and finally the .dawproject written, in that order. The result reports the folder, the
 * song count and the project file.
 */
#include "HandoffFolder.h"

#include <map>
#include <stdexcept>

#include "DAWProject.h"
#include "Decimal.h"
#include "LTCAudio.h"
#include "MarkerMIDI.h"
#include "NewFiles.h"
#include "Readme.h"
#include "ReaperProject.h"
#include "ShowHandoff.h"
#include "base/LossyUTF8.h"
#include "base/Messages.h"
#include "base/PlatformError.h"
#include "package/PackageTables.h"
#include "package/PlaybackTimeline.h"
#include "tempo/SampleClock.h"

namespace corvane {

namespace fs = std::filesystem;

nlohmann::json HandoffResult::json() const {
    nlohmann::json result{{"output", (dawProject ? *dawProject : output).string()}, {"songs", songs}};
    if (proTools) result["proToolsMessage"] = proToolsMessage;
    return result;
}

namespace {

// The tempo file's end: just past the song's last tick, as the package's own tempo.mid ends.
std::int64_t throughTick(const Song& song, std::int64_t sampleRate) {
    // The clock measures the song's length in frames, end minus start; one past its last tick ends
    // the file. The result is kept between 1 and 268435455, the largest value a four-byte MIDI
    // variable-length delta holds, so a zero or negative last tick still gives 1.
    const oravi::SampleClock clock(song.tempo, sampleRate);
    const auto last = clock.lastTickBefore(song.entry.endFrame - song.entry.startFrame);
    return std::min<std::int64_t>(268435455, std::max<std::int64_t>(1, last + 1));
}

std::string markersTable(const ShowHandoff& handoff) {
    // One header row, then one row per cue, songs in handoff order; show_seconds is showSample
    // divided by the handoff's sample rate.
    std::vector<std::vector<std::string>> rows{
        {"entry", "song", "cue", "tick", "song_sample", "show_sample", "show_seconds", "smpte_non_drop"}};
    for (const auto& song : handoff.songs)
        for (const auto& cue : song.cues)
            rows.push_back({cue.entry, cue.song, cue.label, std::to_string(cue.tick),
                            std::to_string(cue.songSample), std::to_string(cue.showSample),
                            seconds(cue.showSample, handoff.sampleRate), cue.smpte});
    return oravi::csv(rows);
}

fs::path absoluteFolder(const fs::path& path) {
    // lexically_normal keeps a trailing separator as an empty filename, so "show/" would become
    // "/cwd/show/". Dropping it to the parent gives "/cwd/show"; the root itself is left as it is.
    auto folder = fs::absolute(path).lexically_normal();
    if (!folder.has_filename() && folder.has_parent_path() && folder != folder.root_path())
        folder = folder.parent_path();
    return folder;
}

// The earlier package of an update, whose failure to load says which of the two packages failed.
oravi::PlaybackTimeline loadEarlier(const fs::path& package) {
    try {
        return oravi::PlaybackTimeline::load(package);
    } catch (const std::exception& failure) {
        throw std::runtime_error(
            oravi::uiText("原演出包「" + package.string() + "」無法使用：",
                          "The earlier package \"" + package.string() + "\" cannot be used: ") +
            failure.what());
    }
}

// The handoff goes into a new folder or an empty one, whose path can be reported as JSON text; a
// folder holding anything, a file or a link in its place is refused before anything is written.
void requireNewOrEmptyFolder(const fs::path& output) {
    // The lossy decode is used only so that the error message is itself valid text.
    if (!oravi::isValidUTF8(output.string()))
        throw std::runtime_error(oravi::uiText(
            "輸出資料夾「" + oravi::decodeUTF8Lossy(output.string()) + "」的路徑不是有效的UTF-8文字。",
            "The output folder \"" + oravi::decodeUTF8Lossy(output.string()) +
                "\" has a name that is not valid UTF-8 text."));
    std::error_code error;
    // symlink_status does not follow a link, so a link in the folder's place is seen as a link and
    // refused as not a folder; a missing path is not an error.
    const auto status = fs::symlink_status(output, error);
    if (error && error != std::errc::no_such_file_or_directory)
        throw oravi::PlatformError(error.value(), "inspect", output);
    if (status.type() == fs::file_type::not_found) return;
    if (status.type() != fs::file_type::directory)
        throw std::runtime_error("\"" + output.string() + "\" exists and is not a folder.");
    // On failure the iterator equals the end one, so the emptiness test passes and the error is
    // caught on the next line as a listing failure.
    if (fs::directory_iterator(output, error) != fs::directory_iterator())
        throw std::runtime_error(
            oravi::uiText("「" + output.string() + "」不是空資料夾；只會寫入新資料夾或空資料夾。",
                          "\"" + output.string() +
                              "\" is not empty; the handoff is written only into a new "
                              "or empty folder."));
    if (error) throw oravi::PlatformError(error.value(), "list", output);
}

}  // namespace

HandoffResult writeHandoff(const Options& options) {
    const auto timeline = oravi::PlaybackTimeline::load(options.package);
    std::optional<Update> update;
    // The earlier package is loaded after the current one, so a failure of the current package
    // passes through unprefixed; the Update is used only by the README.
    if (options.base) {
        const auto earlier = loadEarlier(*options.base);
        update = Update{earlier.root.string(), stemChanges(timeline, earlier, *options.entry)};
    }
    const auto handoff = gatherHandoff(timeline, options.entry);
    const auto output = absoluteFolder(options.output);
    // Runs before any planning reads the package's audio sizes, so a bad folder fails first.
    requireNewOrEmptyFolder(output);

    // Everything is planned first, so an existing file stops the run before anything is written.
    std::map<fs::path, fs::path> copies;        // handoff file → package file
    std::map<fs::path, const Song*> timecodes;  // handoff file → the song whose LTC it holds
    std::map<fs::path, std::string> texts;      // handoff file → content
    // Estimated total audio size, which decides whether the .dawproject embeds the audio.
    // Generated LTC is 24-bit mono: a 44-byte header plus 3 bytes per frame, so 180 s at 48 kHz
    // (8,640,000 frames) counts as 25,920,044 bytes.
    std::uint64_t audioBytes = 0;
    for (const auto& song : handoff.songs) {
        for (const auto& file : song.audio) {
            if (file.generated()) {
                timecodes[output / audioPath(song, file)] = &song;
                audioBytes +=
                    44 + 3 * static_cast<std::uint64_t>(song.entry.endFrame - song.entry.startFrame);
            } else {
                copies[output / audioPath(song, file)] = file.source;
                audioBytes += fs::file_size(file.source);
            }
        }
        // The marker MIDI file is stored as a string of raw bytes, alongside the text files.
        const auto midi = markerMIDI(song.tempo, song.cues, throughTick(song, handoff.sampleRate));
        texts[output / tempoPath(song)] = std::string(midi.begin(), midi.end());
    }
    Deliverables deliverables;
    deliverables.timecode = !timecodes.empty();
    // The LTC rate is checked only when some song needs generated timecode, and before anything is
    // written.
    if (deliverables.timecode) requireLTCRate(handoff.timecodeFPS);
    std::optional<fs::path> dawProject;
    if (options.wants("cubase")) {
        deliverables.dawProject = dawProjectName(handoff.title);
        // Above the limit, clips refer to audio beside the project instead of inside the ZIP.
        deliverables.dawProjectExternal = audioBytes > options.embedLimit;
        dawProject = output / *deliverables.dawProject;
    }
    texts[output / "Markers.csv"] = markersTable(handoff);
    // Built after the deliverables are settled, since the README describes them.
    texts[output / "README.txt"] = readme(handoff, options.targets, update, deliverables);
    if (options.wants("reaper")) texts[output / reaperProjectName] = reaperProject(handoff);

    // symlink_status makes a dangling link count as existing too.
    const auto refuseExisting = [](const fs::path& path) {
        if (fs::exists(fs::symlink_status(path)))
            throw std::runtime_error("\"" + path.string() +
                                     "\" exists already; Corvane never replaces a file.");
    };
    // Every planned path is checked before the first write, so a clash leaves the folder as it
    // was.
    for (const auto& [path, source] : copies) refuseExisting(path);
    for (const auto& [path, song] : timecodes) refuseExisting(path);
    for (const auto& [path, text] : texts) refuseExisting(path);
    if (dawProject) refuseExisting(*dawProject);

    // Each map is walked in path order, and every file's directories are created first.
    for (const auto& [path, source] : copies) {
        fs::create_directories(path.parent_path());
        copyNewFile(source, path);
    }
    for (const auto& [path, song] : timecodes) {
        fs::create_directories(path.parent_path());
        writeLTC(path, handoff.sampleRate, handoff.timecodeFPS, song->entry.entry.timecodeStartFrame,
                 song->entry.endFrame - song->entry.startFrame);
    }
    for (const auto& [path, text] : texts) {
        fs::create_directories(path.parent_path());
        writeNewFile(path, text);
    }
    // Last, as it reads the audio just laid out in the folder.
    if (dawProject)
        writeDAWProject(*dawProject, dawProjectXML(handoff, deliverables.dawProjectExternal), handoff, output,
                        deliverables.dawProjectExternal);
    // proTools only records that Pro Tools was asked for; the JSON adds its message then.
    return {output, static_cast<std::int64_t>(handoff.songs.size()), options.wants("protools"), dawProject};
}

}  // namespace corvane
