// The cues of a show package, read back from its cues.csv (the manifest carries none).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace corvane {

struct Cue {
    std::string entry;  // setlist entry id
    std::string song;   // song title
    std::string label;  // the cue's name
    std::int64_t tick = 0;
    std::int64_t songSample = 0;  // frames from the song's start
    std::int64_t showSample = 0;  // frames from the show's start
    std::string smpte;            // non-drop timecode of the cue, as the package wrote it
};

// The rows of a table as the package writes it: every field quoted, quotes doubled, CRLF rows.
// Unquoted fields are read too. Fails with std::runtime_error on a quote left open.
std::vector<std::vector<std::string>> parseCSV(const std::string& text);

// The package's cue rows in file order (show order). The package neutralises fields that begin
// with = + - @ by a leading "'"; that quote is taken off again.
std::vector<Cue> readCues(const std::filesystem::path& cuesCSV);

}  // namespace corvane
