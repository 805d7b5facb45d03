/*
 * Hands a show over as a .dawproject archive. dawProjectXML turns a ShowHandoff into project.xml
 * and metadata.xml texts: one track per handoff track, with its clips and routing comment, a
 * master track, song and cue markers, and tempo and meter automation. writeDAWProject zips those
 * texts into a hidden partial file in the target's folder. Unless the audio is external, it also
 * adds each song's audio files from the package folder. It then renames the partial onto the
 * chosen name without replacing anything there. Track, channel, lane and clip ids come from
 * running counters, so each is unique in the document.
 */
#include "DAWProject.h"

#include <zip.h>

#include <cerrno>
#include <cstring>
#include <pugixml.hpp>
#include <sstream>
#include <stdexcept>

#include "Decimal.h"
#include "HandoffTracks.h"
#include "PortableName.h"
#include "TempoPoints.h"
#include "io/WriteCalls.h"
#include "package/PackageLayout.h"
#include "package/PackageTables.h"

namespace corvane {

namespace fs = std::filesystem;

std::string dawProjectName(const std::string& title) { return portableName(title, ".dawproject"); }

namespace {

// Joins port numbers with slashes: {3, 4} gives "3/4", and no ports gives an empty text.
std::string portsText(const std::vector<std::int64_t>& ports) {
    std::string text;
    for (const auto port : ports) {
        if (!text.empty()) text += '/';
        text += std::to_string(port);
    }
    return text;
}

// Uses the singular "output" only for exactly one port, e.g. "<destination> outputs 3/4" for ports
// {3, 4}.
std::string outputs(const oravi::ShowProject::Patch& row) {
    return oravi::rawValue(row.destination) + (row.ports.size() == 1 ? " output " : " outputs ") +
           portsText(row.ports);
}

std::string routingComment(const HandoffTrack& track) {
    const auto& row = *track.row;
    if (row.role == oravi::PackageLayout::ltcRole)
        return "Timecode (LTC) for the show's other machines, never for the speakers: muted and kept off the "
               "master. It belongs on " +
               outputs(row) + " alone; route it there before unmuting it";
    // A track named other than its row's role holds the songs that overlap those on the role's own
    // track, and the comment says so.
    return outputs(row) + "; route to these hardware outputs, not to the main mix" +
           (track.name != row.role ? "; holds the songs that overlap those on " + row.role : "");
}

void addMute(pugi::xml_node channel, const std::string& id, bool muted) {
    auto mute = channel.append_child("Mute");
    mute.append_attribute("value") = muted ? "true" : "false";
    // The mute's id is derived from the channel's id, so ids stay unique across tracks and the
    // master.
    mute.append_attribute("id") = ("mute-" + id).c_str();
    mute.append_attribute("name") = "Mute";
}

std::string xmlText(const pugi::xml_document& document) {
    std::ostringstream out;
    // Two-space indentation, UTF-8.
    document.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

void addMarkers(pugi::xml_node arrangement, const ShowHandoff& handoff) {
    const auto rate = handoff.sampleRate;
    // With no songs, no Markers element is written at all.
    if (handoff.songs.empty()) return;
    auto markers = arrangement.append_child("Markers");
    markers.append_attribute("id") = "markers";
    markers.append_attribute("timeUnit") = "seconds";
    // Each song gives a marker at its start, then one for each of its cues. All times are show
    // seconds from startFrame or showSample at the handoff's rate.
    for (const auto& song : handoff.songs) {
        auto marker = markers.append_child("Marker");
        marker.append_attribute("time") = seconds(song.entry.startFrame, rate).c_str();
        marker.append_attribute("name") = song.entry.title.c_str();
        for (const auto& cue : song.cues) {
            auto point = markers.append_child("Marker");
            point.append_attribute("time") = seconds(cue.showSample, rate).c_str();
            point.append_attribute("name") = cue.label.c_str();
        }
    }
}

// In beats, as the format's arrangement reads its tempo automation: it defines how beats and
// seconds convert, so a point's own time must not depend on it.
void addTempo(pugi::xml_node arrangement, const std::vector<TempoPoint>& points) {
    auto tempo = arrangement.append_child("TempoAutomation");
    tempo.append_attribute("id") = "tempo-automation";
    tempo.append_attribute("timeUnit") = "beats";
    tempo.append_attribute("unit") = "bpm";
    tempo.append_child("Target").append_attribute("parameter") = "tempo";
    for (const auto& point : points) {
        auto real = tempo.append_child("RealPoint");
        real.append_attribute("time") = decimal(point.beat).c_str();
        real.append_attribute("value") = decimal(point.bpm).c_str();
        // Hold keeps each tempo constant until the next point, so changes are steps, not ramps.
        real.append_attribute("interpolation") = "hold";
    }
    // The meter automation shares the tempo points' beat positions but only takes the points that
    // carry a meter.
    auto meter = arrangement.append_child("TimeSignatureAutomation");
    meter.append_attribute("id") = "meter-automation";
    meter.append_attribute("timeUnit") = "beats";
    meter.append_child("Target").append_attribute("parameter") = "meter";
    for (const auto& point : points) {
        if (!point.meter) continue;
        auto signature = meter.append_child("TimeSignaturePoint");
        signature.append_attribute("time") = decimal(point.beat).c_str();
        signature.append_attribute("numerator") = static_cast<long long>(point.meter->numerator);
        signature.append_attribute("denominator") = static_cast<long long>(point.meter->denominator);
    }
}

}  // namespace

DAWProjectXML dawProjectXML(const ShowHandoff& handoff, bool external) {
    const auto rate = handoff.sampleRate;
    pugi::xml_document project;
    auto root = project.append_child("Project");
    root.append_attribute("version") = "1.0";
    auto application = root.append_child("Application");
    application.append_attribute("name") = "Corvane";
    application.append_attribute("version") = "1.0";

    // The transport states where the show begins; the automation below carries every change.
    const auto points = tempoPoints(handoff);
    auto transport = root.append_child("Transport");
    auto tempo = transport.append_child("Tempo");
    tempo.append_attribute("id") = "tempo";
    tempo.append_attribute("name") = "Tempo";
    tempo.append_attribute("unit") = "bpm";
    tempo.append_attribute("min") = "20";
    tempo.append_attribute("max") = "999";
    // Falls back to 120 bpm when there are no points.
    tempo.append_attribute("value") = decimal(points.empty() ? 120.0 : points.front().bpm).c_str();
    // Falls back to 4/4 when there are no points or the first point carries no meter.
    const auto firstMeter =
        points.empty() || !points.front().meter ? oravi::MeterEvent{0, 4, 4} : *points.front().meter;
    auto signature = transport.append_child("TimeSignature");
    signature.append_attribute("id") = "meter";
    signature.append_attribute("name") = "Time Signature";
    signature.append_attribute("numerator") = static_cast<long long>(firstMeter.numerator);
    signature.append_attribute("denominator") = static_cast<long long>(firstMeter.denominator);

    auto structure = root.append_child("Structure");
    auto arrangement = root.append_child("Arrangement");
    arrangement.append_attribute("id") = "arrangement";
    auto lanes = arrangement.append_child("Lanes");
    lanes.append_attribute("id") = "lanes";
    lanes.append_attribute("timeUnit") = "seconds";

    // Every track plays into the master, as importers expect one; the comments say where each
    // belongs instead. The timecode alone stays off it.
    const std::string master = "channel-master";
    // Both counters are pre-incremented, so the first track is "track-1" and the first clip's
    // warps "warps-1". Clip numbers run on across tracks.
    int trackNumber = 0;
    int clipNumber = 0;
    for (const auto& handoffTrack : handoffTracks(handoff)) {
        const auto& row = *handoffTrack.row;
        const bool timecode = row.role == oravi::PackageLayout::ltcRole;
        const auto id = std::to_string(++trackNumber);
        auto track = structure.append_child("Track");
        track.append_attribute("id") = ("track-" + id).c_str();
        track.append_attribute("name") = handoffTrack.name.c_str();
        track.append_attribute("comment") = routingComment(handoffTrack).c_str();
        track.append_attribute("contentType") = "audio";
        track.append_attribute("loaded") = "true";
        auto channel = track.append_child("Channel");
        channel.append_attribute("id") = ("channel-" + id).c_str();
        channel.append_attribute("role") = "regular";
        channel.append_attribute("audioChannels") = static_cast<long long>(row.ports.size());
        // The timecode channel gets no destination at all, and addMute mutes it, so it cannot
        // reach the master mix.
        if (!timecode) channel.append_attribute("destination") = master.c_str();
        addMute(channel, id, timecode);

        auto lane = lanes.append_child("Lanes");
        lane.append_attribute("id") = ("lane-" + id).c_str();
        lane.append_attribute("track") = ("track-" + id).c_str();
        auto clips = lane.append_child("Clips");
        clips.append_attribute("id") = ("clips-" + id).c_str();
        // Clip timing comes from the file's from and until frames, while the Audio length and the
        // end warp use the whole song's length.
        for (const auto& [song, file] : handoffTrack.clips) {
            const auto songLength = song->entry.endFrame - song->entry.startFrame;
            const auto length = seconds(file->until - file->from, rate);
            const auto number = std::to_string(++clipNumber);
            auto clip = clips.append_child("Clip");
            clip.append_attribute("time") = seconds(file->from, rate).c_str();
            clip.append_attribute("duration") = length.c_str();
            clip.append_attribute("contentTimeUnit") = "seconds";
            clip.append_attribute("playStart") = "0";
            clip.append_attribute("playStop") = length.c_str();
            clip.append_attribute("name") = (song->entry.title + " - " + row.role).c_str();
            // Two warp points mapping the clip's seconds one to one onto the file's: nothing is
            // stretched, and readers that look for audio only inside warps find it.
            auto warps = clip.append_child("Warps");
            warps.append_attribute("id") = ("warps-" + number).c_str();
            warps.append_attribute("timeUnit") = "seconds";
            warps.append_attribute("contentTimeUnit") = "seconds";
            auto audio = warps.append_child("Audio");
            audio.append_attribute("id") = ("audio-" + number).c_str();
            audio.append_attribute("duration") = seconds(songLength, rate).c_str();
            audio.append_attribute("channels") = static_cast<long long>(row.ports.size());
            audio.append_attribute("sampleRate") = static_cast<long long>(rate);
            auto reference = audio.append_child("File");
            reference.append_attribute("path") = audioPath(*song, *file).c_str();
            if (external) reference.append_attribute("external") = "true";
            // The second warp sits at the song's length, matching the Audio duration above.
            for (const auto& at : {std::string("0"), seconds(songLength, rate)}) {
                auto warp = warps.append_child("Warp");
                warp.append_attribute("time") = at.c_str();
                warp.append_attribute("contentTime") = at.c_str();
            }
        }
    }
    // Appended after every other track; its channel id is the same master string the tracks name
    // as their destination.
    auto masterTrack = structure.append_child("Track");
    masterTrack.append_attribute("id") = "track-master";
    masterTrack.append_attribute("name") = "Master";
    masterTrack.append_attribute("comment") =
        "The main mix. In the show every track plays out of its own hardware outputs (see each track's "
        "comment), not out of this one.";
    masterTrack.append_attribute("contentType") = "audio";
    masterTrack.append_attribute("loaded") = "true";
    auto masterChannel = masterTrack.append_child("Channel");
    masterChannel.append_attribute("id") = master.c_str();
    masterChannel.append_attribute("role") = "master";
    masterChannel.append_attribute("audioChannels") = 2;
    addMute(masterChannel, "master", false);
    // Markers and tempo automation go into the arrangement after the lanes, using the same points
    // as the transport.
    addMarkers(arrangement, handoff);
    addTempo(arrangement, points);

    pugi::xml_document metadata;
    auto meta = metadata.append_child("MetaData");
    meta.append_child("Title").text() = handoff.title.c_str();
    meta.append_child("Comment").text() =
        ("Handed over by Corvane from the show package " + handoff.packageName).c_str();
    // Project text first, then metadata text.
    return {xmlText(project), xmlText(metadata)};
}

namespace {

// Discards an archive that was never closed, so libzip writes nothing when a step fails before
// zip_close.
struct Archive {
    zip_t* zip = nullptr;
    ~Archive() {
        if (zip) zip_discard(zip);
    }
};

[[noreturn]] void fail(const fs::path& path, const std::string& reason) {
    throw std::runtime_error("Could not write \"" + path.string() + "\": " + reason + ".");
}

void addEntry(Archive& archive, const fs::path& path, const std::string& name, zip_source_t* source) {
    // A null source means creating it failed; the archive's own error text is reported.
    if (!source) fail(path, zip_strerror(archive.zip));
    const auto index = zip_file_add(archive.zip, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // libzip only takes ownership of a source when adding succeeds, so on failure it is freed
        // here.
        zip_source_free(source);
        fail(path, zip_strerror(archive.zip));
    }
    // Stored, as DAWs write the format: audio does not compress and is read in place.
    if (zip_set_file_compression(archive.zip, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0) != 0)
        fail(path, zip_strerror(archive.zip));
}

void writeArchive(const fs::path& partial, const fs::path& path, const DAWProjectXML& xml,
                  const ShowHandoff& handoff, const fs::path& folder, bool external) {
    int error = 0;
    Archive archive;
    // ZIP_EXCL makes opening fail if the partial name has appeared since the existence check.
    archive.zip = zip_open(partial.c_str(), ZIP_CREATE | ZIP_EXCL, &error);
    if (!archive.zip) {
        zip_error_t reason;
        zip_error_init_with_code(&reason, error);
        const std::string text = zip_error_strerror(&reason);
        zip_error_fini(&reason);
        fail(path, text);
    }
    // The buffer sources are not copied (freep 0) and libzip reads them at zip_close, so xml must
    // outlive this call. It does, being the caller's.
    addEntry(archive, path, "project.xml",
             zip_source_buffer(archive.zip, xml.project.data(), xml.project.size(), 0));
    addEntry(archive, path, "metadata.xml",
             zip_source_buffer(archive.zip, xml.metadata.data(), xml.metadata.size(), 0));
    if (!external)
        for (const auto& song : handoff.songs)
            for (const auto& file : song.audio) {
                const auto name = audioPath(song, file);
                // Each file is stored under the same relative path the project.xml File element
                // names, taken from the package folder.
                addEntry(archive, path, name, zip_source_file(archive.zip, (folder / name).c_str(), 0, 0));
            }
    // On failure the handle is still open, so Archive's destructor discards it. On success
    // zip_close has freed it, and clearing the pointer keeps the destructor from touching it.
    if (zip_close(archive.zip) != 0) fail(path, zip_strerror(archive.zip));
    archive.zip = nullptr;
}

}  // namespace

void writeDAWProject(const fs::path& path, const DAWProjectXML& xml, const ShowHandoff& handoff,
                     const fs::path& folder, bool external) {
    // libzip builds the archive under a temporary name and renames it over its target; that target
    // is a hidden name of ours, so the last step can refuse to replace a file at the chosen one.
    auto hidden = path.filename().string();
    // "Show.dawproject" becomes ".Show.dawproject.partial" beside it, in the same folder as the
    // target.
    hidden.insert(0, 1, '.');
    hidden += ".partial";
    const auto partial = path.parent_path() / hidden;
    // A hidden name left by an earlier run that was killed is not ours to remove.
    if (fs::exists(fs::symlink_status(partial)))
        throw std::runtime_error("\"" + partial.string() +
                                 "\" exists already; Corvane never replaces a file.");
    std::error_code ignored;
    try {
        writeArchive(partial, path, xml, handoff, folder, external);
        if (oravi::writeCalls().renameNoReplace(partial.c_str(), path.c_str()) != 0) {
            // renameNoReplace failing with EEXIST means a file appeared at the chosen name; that
            // is reported as a refusal rather than a write error.
            if (errno == EEXIST)
                throw std::runtime_error("\"" + path.string() +
                                         "\" exists already; Corvane never replaces a file.");
            fail(path, std::strerror(errno));
        }
    } catch (...) {
        // Any failure after this point removes the partial file, ignoring errors, before
        // rethrowing.
        fs::remove(partial, ignored);
        throw;
    }
}

}  // namespace corvane
