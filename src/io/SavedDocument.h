// Saving a small document (a worksheet) so that its name always holds a whole file: the bytes go to
// a new file beside it, are flushed to the disk, and only then take the name, in one rename. A
// failure at any step leaves the name as it was (the old file, or nothing) and removes the new file.
#pragma once

#include <filesystem>
#include <string_view>

namespace oravi {

// Replaces the regular file at `url`, keeping its permissions. Refuses a link or anything but a
// regular file there: saving over it would replace the link rather than the file it names.
void saveReplacing(const std::filesystem::path& url, std::string_view bytes);

// Saves under a name that must not exist yet; fails with EEXIST when something appears there.
void saveAsNew(const std::filesystem::path& url, std::string_view bytes);

}  // namespace oravi
