/*
 * Builds README.txt as one string: the folder's contents, what each requested DAW received, every
 * song's start in samples, seconds and timecode, the roles that got tracks with their outputs, the
 * stem changes of a one-song update, and instructions for each target. The helpers return text
 * fragments that readme() and instructions() join. ltcNote and dawProjectNote depend only on
 * Deliverables. byHandNote and the Roles list both call handoffTracks, to learn which roles have
 * tracks and whether songs overlap.
 */
#include "Readme.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "Decimal.h"
#include "HandoffTracks.h"
#include "package/PackageTables.h"

namespace corvane {

const char* const proToolsMessage =
    "No AAF was made for Pro Tools. The WAV files in Audio and the MIDI files in Tempo can still be "
    "imported.";

const char* const reaperProjectName = "Show.RPP";

namespace {

// Empty when no ltc files were made, so it adds nothing to the instructions.
std::string ltcNote(const Deliverables& deliverables) {
    return deliverables.timecode
               ? "  Audio/<entry id>/ltc.wav is the song's timecode (LTC); play it out of the ltc output.\n"
               : "";
}

// Starts with a space because the Cubase text before it ends in "\n ", which gives the same
// two-space indent as the other lines.
std::string dawProjectNote(const Deliverables& deliverables) {
    return deliverables.dawProjectExternal
               ? " It references the audio in the Audio folder beside it: keep the two together.\n"
               : " It holds all the audio, so it can be moved on its own.\n";
}

// What a person placing the files by hand must know that the projects already do: which roles stop
// where the next song starts, and that overlapping songs cannot share a track.
std::string byHandNote(const ShowHandoff& handoff) {
    // A role is listed when any song's file for it ends before that song's end frame, as
    // gatherHandoff does when it cuts a file at the next song's start; each role appears once, in
    // patch order.
    std::vector<std::string> cut;
    for (const auto& row : handoff.patch)
        for (const auto& song : handoff.songs)
            for (const auto& file : song.audio)
                if (file.role == row.role && file.until < song.entry.endFrame &&
                    std::find(cut.begin(), cut.end(), row.role) == cut.end())
                    cut.push_back(row.role);
    std::string note;
    if (!cut.empty()) {
        std::string roles;
        for (std::size_t i = 0; i < cut.size(); ++i)
            roles += (i == 0 ? "" : i + 1 == cut.size() ? " and " : ", ") + cut[i];
        note += "  " + roles + (cut.size() == 1 ? " stops" : " stop") +
                " where the next song starts: cut each song's file there, as the\n"
                "  projects do, so that two songs never play them at once.\n";
    }
    const auto tracks = handoffTracks(handoff);
    // A track whose name differs from its role is treated as a sign of overlapping songs.
    if (std::any_of(tracks.begin(), tracks.end(),
                    [](const auto& track) { return track.name != track.row->role; }))
        note +=
            "  Songs overlap: a DAW plays only one of two overlapping clips on a track, so give a song\n"
            "  that starts before the previous one ends its own tracks (a second track per role, routed\n"
            "  alike), alternating from song to song.\n";
    return note;
}

// Each block starts with the DAW's name and ends with the notes that apply; Cubase and REAPER
// describe what their project already holds, and the others describe the import by hand.
std::string instructions(const std::string& target, const ShowHandoff& handoff,
                         const Deliverables& deliverables) {
    // Empty when no DAWproject file was made; only the Cubase and Nuendo texts use it, and Nuendo
    // checks deliverables.dawProject itself before naming it.
    const auto dawProject = deliverables.dawProject.value_or("");
    if (target == "live")
        return "Ableton Live\n"
               "  Make one audio track per role and drag each song's files from Audio/<entry id>/ into the\n"
               "  Arrangement at the song's start time listed above; every file starts at its song's start.\n"
               "  Tempo/<entry id>.mid holds the song's tempo, meter and cues (as markers, tick 0 = song\n"
               "  start); Markers.csv lists every cue with its show time to set locators from.\n" +
               byHandNote(handoff) + ltcNote(deliverables);
    if (target == "cubase")
        return "Cubase / Nuendo 14 and later\n  Import " + dawProject +
               " (File > Import > DAWproject). It has one track per role, and a\n"
               "  second one where songs overlap, its outputs in the track's comment; every file placed at\n"
               "  its song's show start; the tempo and meter changes of every song, each song starting on a\n"
               "  bar line; every song start and cue as a marker. The tracks arrive routed to the master,\n"
               "  the ltc track muted and routed nowhere: route each track to the outputs listed under "
               "Roles,\n"
               "  not to the main mix. Bitwig Studio and Studio One open the same file.\n " +
               dawProjectNote(deliverables) + ltcNote(deliverables);
    // Only this branch asks whether a DAWproject file exists, because Nuendo 14+ can open the file
    // made for Cubase, but asking for nuendo does not make one.
    if (target == "nuendo")
        return std::string(
                   "Nuendo 12\n"
                   "  No AAF was made. Import the WAV files of Audio/<entry id>/ as audio at the song's "
                   "start time\n"
                   "  listed above, and Tempo/<entry id>.mid as a MIDI file with its tempo track and "
                   "markers.\n") +
               (deliverables.dawProject
                    ? "  Nuendo 14 and later import " + dawProject + " instead, the whole show at once.\n"
                    : "  Nuendo 14 and later import a DAWproject file: hand over for Cubase to get one.\n") +
               byHandNote(handoff) + ltcNote(deliverables);
    // REAPER gets no byHandNote: its project already cuts the files and holds the second tracks
    // for overlaps.
    if (target == "reaper")
        return std::string("REAPER\n  Open ") + reaperProjectName +
               " in this folder. It has one track per role (a second one where songs\n"
               "  overlap), sent to that role's hardware outputs and not to the master; every file placed "
               "at\n"
               "  its song's show start; the tempo and meter changes of every song, each song starting on a\n"
               "  bar line; the cues as markers and each song as a region. Its file paths are relative, so\n"
               "  keep the project beside the Audio folder.\n" +
               ltcNote(deliverables);
    if (target == "protools")
        return std::string(
                   "Pro Tools\n  No AAF was made. Import the WAV files of Audio/<entry id>/ to tracks at the "
                   "song's start\n"
                   "  time listed above, and Tempo/<entry id>.mid for the tempo, meter and markers.\n") +
               byHandNote(handoff) + ltcNote(deliverables);
    // An unknown target gets no block; parseOptions admits only the five names.
    return {};
}

std::string received(const std::string& target, const Deliverables& deliverables) {
    // A missing DAWproject name leaves "Cubase / Nuendo 14+: " with nothing after it.
    if (target == "cubase") return "Cubase / Nuendo 14+: " + deliverables.dawProject.value_or("");
    if (target == "reaper") return std::string("REAPER: ") + reaperProjectName;
    if (target == "live") return "Ableton Live: the files to import by hand (no Live set)";
    if (target == "nuendo") return "Nuendo 12: the files to import by hand (no AAF)";
    if (target == "protools") return "Pro Tools: the files to import by hand (no AAF or session)";
    return target;
}

// Joins ports with '/': {1, 2} gives "1/2", and an empty list gives an empty string.
std::string ports(const std::vector<std::int64_t>& list) {
    std::string text;
    for (const auto port : list) {
        if (!text.empty()) text += '/';
        text += std::to_string(port);
    }
    return text;
}

}  // namespace

std::string readme(const ShowHandoff& handoff, const std::vector<std::string>& targets,
                   const std::optional<Update>& update, const Deliverables& deliverables) {
    std::ostringstream out;
    // The update sentence appears only for a one-song update.
    out << "Handoff of \"" << handoff.title << "\", made by Corvane from the show package \""
        << handoff.packageName << "\"\n\n"
        << (update ? "This is an update of one song only.\n\n" : "");
    out << "Contents\n"
        << "  Audio/<entry id>/<role>.wav  the package's audio, one file per output role; each file starts "
           "at\n"
        << "                               its song's start and is as long as the song\n"
        << "  Tempo/<entry id>.mid         the song's tempo and meter map with its cues as markers\n"
        << "  Markers.csv                  every cue with its show sample, show seconds and SMPTE time\n";
    if (deliverables.timecode)
        out << "  Audio/<entry id>/ltc.wav     the song's timecode (LTC, 24-bit) from its timecode start,\n"
            << "                               as long as the song\n";
    // The REAPER line is written only when reaper was requested. "Show.RPP" is eight characters,
    // so the 21 spaces bring its description to column 31, like the lines above.
    for (const auto& target : targets)
        if (target == "reaper")
            out << "  " << reaperProjectName << "                     the REAPER project\n";
    // The DAWproject line follows Deliverables rather than the targets, since dawProject is set
    // only when Cubase was requested.
    if (deliverables.dawProject)
        out << "  " << *deliverables.dawProject
            << "  the DAWproject file (Cubase and Nuendo 14+, Bitwig Studio,\n"
            << "                               Studio One)"
            << (deliverables.dawProjectExternal ? ", referencing Audio/" : ", audio inside") << "\n";
    out << "  No AAF or OMF file is made.\n\n";
    out << "What each DAW received\n";
    for (const auto& target : targets) out << "  " << received(target, deliverables) << "\n";
    out << "\n";

    // Each song start is shown in three forms. The show sample and the seconds come from
    // startFrame, while the SMPTE time comes from the entry's own timecodeStartFrame, which is a
    // separate value.
    out << "Songs (" << handoff.sampleRate << " Hz, " << handoff.timecodeFPS << " fps non-drop)\n";
    for (const auto& song : handoff.songs) {
        const auto& entry = song.entry;
        out << "  " << entry.id() << "  \"" << entry.title << "\" (" << entry.revisionTitle
            << "): starts at show sample " << entry.startFrame << " ("
            << seconds(entry.startFrame, handoff.sampleRate) << " s), timecode "
            << oravi::smpteNonDrop(entry.entry.timecodeStartFrame, handoff.timecodeFPS) << ", "
            << entry.endFrame - entry.startFrame << " samples long\n";
    }
    out << "\nRoles\n";
    const auto tracks = handoffTracks(handoff);
    // Lists only roles that at least one track uses, in patch order. Rows are matched by address,
    // so the tracks' rows must point into this handoff's patch.
    for (const auto& row : handoff.patch)
        if (std::any_of(tracks.begin(), tracks.end(), [&](const auto& track) { return track.row == &row; }))
            out << "  " << row.role << " -> " << oravi::rawValue(row.destination) << " output "
                << ports(row.ports) << "\n";

    if (update) {
        // Only the file name of the earlier package is shown, not its full path.
        out << "\nChanges against the earlier package \""
            << std::filesystem::path(update->earlierPackage).filename().string() << "\"\n";
        for (const auto& change : update->changes)
            out << "  " << change.role << ".wav: " << describe(change.kind) << "\n";
    }

    out << "\nOpening it in each DAW\n";
    // A blank line goes before each target's block.
    for (const auto& target : targets) out << "\n" << instructions(target, handoff, deliverables);
    return out.str();
}

}  // namespace corvane
