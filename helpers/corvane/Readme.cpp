#include "Readme.h"

#include <sstream>

#include "Decimal.h"
#include "export/PackageTables.h"

namespace corvane {

const char* const proToolsMessage =
    "No AAF was made for Pro Tools. The WAV files in Audio and the MIDI files in Tempo can still be imported.";

const char* const reaperProjectName = "Show.RPP";

namespace {

std::string instructions(const std::string& target) {
    if (target == "live")
        return "Ableton Live\n"
               "  Make one audio track per role and drag each song's files from Audio/<entry id>/ into the\n"
               "  Arrangement at the song's start time listed above; every file starts at its song's start.\n"
               "  Tempo/<entry id>.mid holds the song's tempo, meter and cues (as markers, tick 0 = song\n"
               "  start); Markers.csv lists every cue with its show time to set locators from.\n";
    if (target == "cubase")
        return "Cubase / Nuendo 14 and later\n"
               "  Import the WAV files of Audio/<entry id>/ as audio, one track per role, placed at the song's\n"
               "  start time listed above. Import Tempo/<entry id>.mid as a MIDI file with its tempo track and\n"
               "  markers, at the same position. Route each track to the outputs listed under Roles.\n";
    if (target == "nuendo")
        return "Nuendo 12\n"
               "  No AAF was made. Import the WAV files of Audio/<entry id>/ as audio at the song's start time\n"
               "  listed above, and Tempo/<entry id>.mid as a MIDI file with its tempo track and markers.\n";
    if (target == "reaper")
        return std::string("REAPER\n  Open ") + reaperProjectName +
               " in this folder. It has one track per role, sent to that role's hardware\n"
               "  outputs and not to the master; every file placed at its song's show start; the tempo and\n"
               "  meter changes of every song; the cues as markers and each song as a region. Its file paths\n"
               "  are relative, so keep the project beside the Audio folder.\n";
    if (target == "protools")
        return std::string("Pro Tools\n  ") + proToolsMessage +
               "\n  Import the WAV files of Audio/<entry id>/ to tracks at the song's start time listed above,\n"
               "  and Tempo/<entry id>.mid for the tempo, meter and markers.\n";
    return {};
}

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
                   const std::optional<Update>& update) {
    std::ostringstream out;
    out << "Handoff of \"" << handoff.title << "\", made by Corvane from the show package\n"
        << handoff.package.string() << "\n\n"
        << (update ? "This is an update of one song only.\n\n" : "");
    out << "Contents\n"
        << "  Audio/<entry id>/<role>.wav  the package's audio, one file per output role; each file starts at\n"
        << "                               its song's start and is as long as the song\n"
        << "  Tempo/<entry id>.mid         the song's tempo and meter map with its cues as markers\n"
        << "  Markers.csv                  every cue with its show sample, show seconds and SMPTE time\n";
    for (const auto& target : targets)
        if (target == "reaper") out << "  " << reaperProjectName << "                     the REAPER project\n";
    out << "  No AAF, OMF or other interchange file is made.\n\n";

    out << "Songs (" << handoff.sampleRate << " Hz, " << handoff.timecodeFPS << " fps non-drop)\n";
    for (const auto& song : handoff.songs) {
        const auto& entry = song.entry;
        out << "  " << entry.id() << "  \"" << entry.title << "\" (" << entry.revisionTitle << "): starts at show sample "
            << entry.startFrame << " (" << seconds(entry.startFrame, handoff.sampleRate) << " s), timecode "
            << oravi::smpteNonDrop(entry.entry.timecodeStartFrame, handoff.timecodeFPS) << ", "
            << entry.endFrame - entry.startFrame << " samples long\n";
    }
    out << "\nRoles\n";
    for (const auto& row : handoff.patch)
        out << "  " << row.role << " -> " << oravi::rawValue(row.destination) << " output " << ports(row.ports) << "\n";

    if (update) {
        out << "\nChanges against the earlier package " << update->earlierPackage << "\n";
        for (const auto& change : update->changes) out << "  " << change.role << ".wav: " << describe(change.kind) << "\n";
    }

    out << "\nImporting by hand\n";
    for (const auto& target : targets) out << "\n" << instructions(target);
    return out.str();
}

}  // namespace corvane
