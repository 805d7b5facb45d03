// Files that lie in a package folder without being part of its show.
#pragma once

#include <string>
#include <vector>

#include "package/PlaybackTimeline.h"

namespace oravi {

// Every entry under the package folder that is not a folder and is neither "show.json" nor a
// `media` path of the manifest, as a package-relative path with "/", in path order. Copies made on
// other systems leave such files (".DS_Store", "Thumbs.db", "._bass.wav"); the show never reads
// them. Links are listed, never followed.
std::vector<std::string> unlistedFiles(const PlaybackTimeline& timeline);

}  // namespace oravi
