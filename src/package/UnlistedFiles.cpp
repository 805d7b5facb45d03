/*
 * Walks the package folder recursively. It keeps each non-folder entry whose root-relative "/"
 * path is neither the manifest file nor a media key, then sorts the result.
 */
#include "package/UnlistedFiles.h"

#include <algorithm>
#include <filesystem>

#include "package/PackageLayout.h"

namespace oravi {

namespace fs = std::filesystem;

std::vector<std::string> unlistedFiles(const PlaybackTimeline& timeline) {
    std::vector<std::string> unlisted;
    for (auto walk = fs::recursive_directory_iterator(timeline.root);
         walk != fs::recursive_directory_iterator(); ++walk) {
        // is_directory follows a link, so the is_symlink check keeps a link to a folder in the
        // list.
        if (walk->is_directory() && !walk->is_symlink()) continue;
        const auto path = walk->path().lexically_relative(timeline.root).generic_string();
        if (path == PackageLayout::manifestFile || timeline.manifest.media.count(path)) continue;
        unlisted.push_back(path);
    }
    std::sort(unlisted.begin(), unlisted.end());
    return unlisted;
}

}  // namespace oravi
