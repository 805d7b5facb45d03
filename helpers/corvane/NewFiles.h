// Files that Corvane creates: always new, never replacing anything.
#pragma once

#include <filesystem>
#include <string_view>

namespace corvane {

// Writes `bytes` to a file that must not exist yet.
void writeNewFile(const std::filesystem::path& path, std::string_view bytes);

// A hard link to `source` at `path`; a copy when the two lie on different volumes (or the volume
// has no hard links). `path` must not exist yet.
void linkOrCopy(const std::filesystem::path& source, const std::filesystem::path& path);

}  // namespace corvane
