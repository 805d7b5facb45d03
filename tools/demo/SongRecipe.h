// What the demonstration generator makes for one song folder: the tempo map the music follows,
// the harmony, the sections, and the stems with their instruments and starts. The worksheets in
// resources/Demo describe the same folders; the generator checks that the two agree.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tempo/TempoMap.h"

namespace oravi::tools {

enum class Instrument { drums, bass, keys, lead, bgv, guide };

// How the worksheet places the folder's stems on the song's timeline.
enum class Origin {
    commonStart,  // all stems bounced from the song start; later entries get an offset in the worksheet
    bwf,          // every file carries a bext time reference counted from the revision's origin
};

struct StemRecipe {
    std::string file;
    Instrument instrument = Instrument::drums;
    int channels = 1;
    int firstBar = 0;        // the file starts at this bar: its audio begins there
    bool manual = false;     // the worksheet gives the start as a sample offset
    std::uint64_t seed = 1;  // picks the melody, the fills and the noise
};

struct SongRecipe {
    std::string folder;  // relative to the worksheet folder
    TempoMap tempo;
    bool smf = false;  // the folder holds "tempo.mid"; otherwise the worksheet carries the events
    int bars = 8;
    int rootNote = 60;                     // MIDI note of the key
    std::vector<std::vector<int>> chords;  // one chord a bar, semitones above the root, repeating
    std::vector<int> sections;             // bars where a section starts; the guide calls them
    Origin origin = Origin::commonStart;
    // With Origin::bwf the revision's origin; with a common start, when present, the files still
    // carry a bext chunk whose reference is this session time plus the stem's start.
    std::optional<std::uint64_t> timeReference;
    std::optional<std::int64_t> lengthFrames;  // the song's length when longer than its stems
    std::vector<StemRecipe> stems;
};

// Every folder the demonstration worksheets may name.
const std::vector<SongRecipe>& demoSongs();

// The seconds of release after the last bar that every stem keeps.
constexpr double tailSeconds = 0.6;

}  // namespace oravi::tools
