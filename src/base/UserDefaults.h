// The per-user defaults store shared by the window and the command line: the INI file
// $XDG_CONFIG_HOME/ORAVI/Velmora.conf (~/.config when unset), section [General], the same file
// QSettings("ORAVI", "Velmora") uses.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace oravi::UserDefaults {

std::filesystem::path storePath();

// The value of `key` in [General], read from the file each time; nothing when absent or unreadable.
std::optional<std::string> string(const std::string& key);

// Sets `key` in [General], keeping every other line, and replaces the store atomically.
void setString(const std::string& key, const std::string& value);

}  // namespace oravi::UserDefaults
