/*
 * Builds package-relative paths by joining parts with "/": songFolder("A1") gives "Songs/A1", and
 * roleFile("Songs/A1", "bass") gives "Songs/A1/bass.wav". The click file is simply the role file
 * of the click role, so clickFile("Songs/A1") gives "Songs/A1/click.wav".
 */
#include "package/PackageLayout.h"

namespace oravi::PackageLayout {

std::string songFolder(const std::string& entryID) { return std::string(songsFolder) + "/" + entryID; }

std::string roleFileName(const std::string& role) { return role + ".wav"; }
std::string clickFileName() { return roleFileName(std::string(clickRole)); }

std::vector<std::string> generatedFileNames() {
    std::vector<std::string> names{tempoMIDIName, tempoJSONName, clickFileName()};
    return names;
}

std::string songFile(const std::string& folder, const std::string& name) { return folder + "/" + name; }
std::string tempoMIDIFile(const std::string& folder) { return songFile(folder, tempoMIDIName); }
std::string tempoJSONFile(const std::string& folder) { return songFile(folder, tempoJSONName); }
std::string clickFile(const std::string& folder) { return songFile(folder, clickFileName()); }
std::string roleFile(const std::string& folder, const std::string& role) {
    return songFile(folder, roleFileName(role));
}

}  // namespace oravi::PackageLayout
