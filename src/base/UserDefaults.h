// The per-user defaults store shared by the window and the command line: the INI file
// $XDG_CONFIG_HOME/ORAVI/Velmora.conf (~/.config when unset), section [General], the same file
// QSettings("ORAVI", "Velmora") uses.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace oravi::UserDefaults {

std::filesystem::path storePath();

// The most bytes a store may hold; a larger one counts as absent.
inline constexpr std::size_t storeBound = 65536;

// The value of `key` in [General]; nothing when the store is absent or unreadable. Anything but a
// regular file of at most storeBound bytes (a FIFO, a device, a folder, a link to one of them)
// counts as absent at once, without waiting and without reading it. The store is read again only
// when it changed (another file put in its place, a new size, modification or change time, or a
// change too recent to tell apart), so asking costs one stat, and a change made by the window or
// another program is seen by the next call.
std::optional<std::string> string(const std::string& key);

// Sets `key` in [General], keeping every other line, and replaces the store atomically: the new
// store is written beside it, flushed to the disk and renamed over it. Fails with PlatformError
// naming the store.
void setString(const std::string& key, const std::string& value);

}  // namespace oravi::UserDefaults
