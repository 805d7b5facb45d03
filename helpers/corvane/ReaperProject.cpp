/*
 * Writes a REAPER .RPP project as text. It begins with the header, title and sample rate, then one
 * tempo envelope built from tempoPoints, then the cue markers and song regions. One track follows
 * for each entry of handoffTracks, with hardware output sends and one item per clip. Positions and
 * lengths are seconds from the show start, converted from show samples at the handoff's sample
 * rate.
 */
#include "ReaperProject.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <sstream>

#include "Decimal.h"
#include "HandoffTracks.h"
#include "TempoPoints.h"
#include "tempo/SampleClock.h"

namespace corvane {

namespace {

// REAPER quotes with ", ' or ` — whichever the text does not contain.
std::string quoted(const std::string& text) {
    // A label with a double quote but no apostrophe is wrapped in apostrophes; only text holding
    // all three quote characters has its backticks turned into apostrophes and is wrapped in
    // backticks.
    for (const char quote : {'"', '\'', '`'})
        if (text.find(quote) == std::string::npos) return quote + text + quote;
    auto safe = text;
    std::replace(safe.begin(), safe.end(), '`', '\'');
    return '`' + safe + '`';
}

void writeTempo(std::ostringstream& out, const ShowHandoff& handoff) {
    const auto points = tempoPoints(handoff);
    // With no tempo points, the project carries neither a TEMPO line nor an envelope.
    if (points.empty()) return;
    const auto& first = points.front();
    // When the first point has no meter, the project header states 4/4.
    const auto meter = first.meter.value_or(oravi::MeterEvent{0, 4, 4});
    out << "  TEMPO " << decimal(first.bpm, 10) << " " << meter.numerator << " " << meter.denominator << "\n";
    out << "  <TEMPOENVEX\n    ACT 1 -1\n    VIS 1 0 1\n";
    for (const auto& point : points) {
        // Shape 1 is a jump, as in a tempo map; the meter is numerator + denominator × 65536.
        out << "    PT " << decimal(point.seconds) << " " << decimal(point.bpm, 10) << " 1";
        // 7/8 is written as 7 + 8 × 65536 = 524295; a point without a meter change ends after the
        // shape.
        if (point.meter) out << " " << (point.meter->numerator + point.meter->denominator * 65536);
        out << "\n";
    }
    out << "  >\n";
}

void writeMarkers(std::ostringstream& out, const ShowHandoff& handoff) {
    // Cues are numbered 1, 2, … across the whole show in song order, and the trailing 0 writes
    // each as a plain marker.
    int number = 0;
    for (const auto& song : handoff.songs)
        for (const auto& cue : song.cues)
            out << "  MARKER " << ++number << " " << seconds(cue.showSample, handoff.sampleRate) << " "
                << quoted(cue.label) << " 0\n";
    // Region numbers start again at 1. Each song writes two lines with the same number, the start
    // with its title and the end with an empty name, and the trailing 1 marks both as a region.
    number = 0;
    for (const auto& song : handoff.songs) {
        ++number;
        out << "  MARKER " << number << " " << seconds(song.entry.startFrame, handoff.sampleRate) << " "
            << quoted(song.entry.title) << " 1\n";
        out << "  MARKER " << number << " " << seconds(song.entry.endFrame, handoff.sampleRate)
            << " \"\" 1\n";
    }
}

// Hardware output sends: REAPER numbers outputs from 0 and marks a mono send with 1024, both for
// the output and for the track channel it takes. A stereo role on two neighbouring outputs is one
// stereo send; otherwise every channel gets its own mono send.
void writeOutputs(std::ostringstream& out, const std::vector<std::int64_t>& ports) {
    // Ports {3, 4} give one stereo send to output index 2. Ports {3, 5} give two mono sends,
    // output 1026 from channel 1024 and output 1028 from channel 1025.
    if (ports.size() == 2 && ports[1] == ports[0] + 1) {
        out << "    HWOUT " << ports[0] - 1 << " 0 1 0 0 0 0 -1:U -1\n";
        return;
    }
    for (std::size_t channel = 0; channel < ports.size(); ++channel)
        out << "    HWOUT " << 1024 + ports[channel] - 1 << " 0 1 0 0 0 " << 1024 + channel << " -1:U -1\n";
}

void writeTrack(std::ostringstream& out, const ShowHandoff& handoff, const HandoffTrack& track) {
    const auto& row = *track.row;
    // MAINSEND 0 0 takes the track off the master, so it sounds only through the HWOUT sends
    // written next.
    out << "  <TRACK\n    NAME " << quoted(track.name) << "\n    NCHAN 2\n    MAINSEND 0 0\n";
    writeOutputs(out, row.ports);
    for (const auto& [song, file] : track.clips)
        out << "    <ITEM\n      POSITION " << seconds(file->from, handoff.sampleRate) << "\n      LENGTH "
            << seconds(file->until - file->from, handoff.sampleRate) << "\n      NAME "
            << quoted(song->entry.title + " - " + row.role) << "\n      <SOURCE WAVE\n        FILE "
            << quoted(audioPath(*song, *file)) << "\n      >\n    >\n";
    out << "  >\n";
}

}  // namespace

std::string reaperProject(const ShowHandoff& handoff) {
    std::ostringstream out;
    out << "<REAPER_PROJECT 0.1 \"6.0/Corvane\" 0\n";
    out << "  TITLE " << quoted(handoff.title) << "\n";
    out << "  SAMPLERATE " << handoff.sampleRate << " 0 0\n";
    writeTempo(out, handoff);
    writeMarkers(out, handoff);
    for (const auto& track : handoffTracks(handoff)) writeTrack(out, handoff, track);
    out << ">\n";
    return out.str();
}

}  // namespace corvane
