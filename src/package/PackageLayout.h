// Where everything lies in a show package: the one place that names its files and folders. The
// writer makes them through these functions and every reader finds them through them.
//
//   show.json                   the manifest (ShowManifest), not itself in its media list
//   patch.csv setlist.csv cues.csv
//   Songs/<entry id>/tempo.mid  tempo.json  click.wav  <role>.wav ...
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/ShowRules.h"

namespace oravi::PackageLayout {

inline constexpr std::string_view manifestFile = "show.json";
inline constexpr std::string_view patchTableFile = "patch.csv";
inline constexpr std::string_view setlistTableFile = "setlist.csv";
inline constexpr std::string_view cuesTableFile = "cues.csv";
inline constexpr std::string_view songsFolder = "Songs";

// The roles no stem may carry: the click is made from the tempo map, and the timecode never
// travels as a stem.
inline constexpr std::string_view clickRole = ShowRules::clickRole;
inline constexpr std::string_view ltcRole = ShowRules::ltcRole;

// "Songs/<entry id>": a song's folder, relative to the package.
std::string songFolder(const std::string& entryID);

// A song's files, each relative to the package, given the song's folder.
std::string tempoMIDIFile(const std::string& folder);  // "<folder>/tempo.mid"
std::string tempoJSONFile(const std::string& folder);  // "<folder>/tempo.json"
std::string clickFile(const std::string& folder);      // "<folder>/click.wav"
std::string roleFile(const std::string& folder, const std::string& role);  // "<folder>/<role>.wav"
// The name of a role's file inside its song's folder: "<role>.wav".
std::string roleFileName(const std::string& role);

// The files the package makes for every song beside its stems, in the order they are written:
// tempo.mid, tempo.json, click.wav.
std::vector<std::string> generatedFiles(const std::string& folder);

}  // namespace oravi::PackageLayout
