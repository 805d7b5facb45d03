// Where everything lies in a show package: the one place that names its files and folders. The
// writer makes them through these functions and every reader finds them through them.
//
//   show.json                   the manifest (ShowManifest), not itself in its media list
//   patch.csv setlist.csv cues.csv
//   Songs/<entry id>/tempo.mid  tempo.json  click.wav  <role>.wav ...
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "model/ShowRules.h"

namespace oravi::PackageLayout {

inline constexpr const char* manifestFile = "show.json";
inline constexpr const char* patchTableFile = "patch.csv";
inline constexpr const char* setlistTableFile = "setlist.csv";
inline constexpr const char* cuesTableFile = "cues.csv";
inline constexpr const char* songsFolder = "Songs";

// The roles no stem may carry: the click is made from the tempo map, and the timecode never
// travels as a stem.
inline constexpr std::string_view clickRole = ShowRules::clickRole;
inline constexpr std::string_view ltcRole = ShowRules::ltcRole;

// "Songs/<entry id>": a song's folder, relative to the package.
std::string songFolder(const std::string& entryID);

// The names of a song's files inside its folder.
inline constexpr const char* tempoMIDIName = "tempo.mid";
inline constexpr const char* tempoJSONName = "tempo.json";
std::string roleFileName(const std::string& role);  // "<role>.wav"
std::string clickFileName();                        // "click.wav"
// The files the package makes for every song beside its stems, in the order they are written:
// tempo.mid, tempo.json, click.wav.
std::vector<std::string> generatedFileNames();
inline constexpr std::size_t generatedPerSong = 3;

// A file of a song, relative to the package: "<folder>/<name>".
std::string songFile(const std::string& folder, const std::string& name);
std::string tempoMIDIFile(const std::string& folder);
std::string tempoJSONFile(const std::string& folder);
std::string clickFile(const std::string& folder);
std::string roleFile(const std::string& folder, const std::string& role);

}  // namespace oravi::PackageLayout
