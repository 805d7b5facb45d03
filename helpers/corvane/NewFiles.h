// Files that Corvane creates: always new, never replacing anything.
#pragma once

#include <filesystem>
#include <string_view>

namespace corvane {

// Writes `bytes` to a file that must not exist yet.
void writeNewFile(const std::filesystem::path& path, std::string_view bytes);

// A copy of `source` at `path`, which must not exist yet, that never shares its bytes with the
// source: a DAW that edits the handed-off file in place must not change the package. A copy-on-write
// clone where the volume offers one, else a copy made by the kernel, else one read and written here.
void copyNewFile(const std::filesystem::path& source, const std::filesystem::path& path);

}  // namespace corvane
