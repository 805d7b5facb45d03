// The "entry=revision" arguments of the worksheet commands that switch setlist entries to other
// revisions, in memory only.
#pragma once

#include <string>
#include <vector>

#include "inspect/LoadedShow.h"

namespace oravi::commands {

// Applies arguments[first …] in order; fails with the override message quoting the whole argument
// when one is malformed or names no setlist entry, and refuses an entry named twice.
void applyOverrides(LoadedShow& show, const std::vector<std::string>& arguments, std::size_t first);

}  // namespace oravi::commands
