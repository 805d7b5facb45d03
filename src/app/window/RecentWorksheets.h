// The worksheets opened last, newest first, for File › Open Recent. They live in the user defaults
// store under "recentWorksheets": one line, each path percent-encoded (so any byte of a path, a
// newline or a "|" included, survives the INI line) and the paths joined by "|".
#pragma once

#include <cstddef>
#include <filesystem>
#include <vector>

namespace oravi::RecentWorksheets {

inline constexpr std::size_t limit = 8;

std::vector<std::filesystem::path> list();
// Puts `worksheet` first. A store that cannot be written keeps the old list: remembering is a
// convenience, and a failure must not turn a good load or save into an error.
void add(const std::filesystem::path& worksheet);
void clear();

}  // namespace oravi::RecentWorksheets
