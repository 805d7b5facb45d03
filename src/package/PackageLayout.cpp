#include "package/PackageLayout.h"

namespace oravi::PackageLayout {

std::string songFolder(const std::string& entryID) { return std::string(songsFolder) + "/" + entryID; }

std::string tempoMIDIFile(const std::string& folder) { return folder + "/tempo.mid"; }
std::string tempoJSONFile(const std::string& folder) { return folder + "/tempo.json"; }
std::string clickFile(const std::string& folder) { return roleFile(folder, std::string(clickRole)); }
std::string roleFileName(const std::string& role) { return role + ".wav"; }
std::string roleFile(const std::string& folder, const std::string& role) {
    return folder + "/" + roleFileName(role);
}

std::vector<std::string> generatedFiles(const std::string& folder) {
    return {tempoMIDIFile(folder), tempoJSONFile(folder), clickFile(folder)};
}

}  // namespace oravi::PackageLayout
