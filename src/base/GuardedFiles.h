// Read-only access to sources: regular files only, byte limits, and relative paths that stay
// inside their folder and pass through no symbolic link.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/FileHandle.h"

namespace oravi {

// What opening a file for reading found. The handle is invalid when the open failed; `regular` and
// `size` describe what was opened.
struct OpenedFile {
    FileHandle handle;
    bool regular = false;
    std::uint64_t size = 0;
};

// Opens read-only without following a final symbolic link (a link put where a source belongs is
// refused, not followed) and without blocking (opening a FIFO with no writer would wait forever).
// Reports instead of throwing, so each caller fails in its own terms.
OpenedFile openReadOnly(const std::filesystem::path& url);

// Opens with openReadOnly and refuses anything but a regular file. Fails with ShowError ("Could
// not read" / "must be a regular file").
FileHandle openRegular(const std::filesystem::path& url);

// The whole file, reading at most maxBytes + 1 bytes; a larger file fails with the size message.
std::vector<std::uint8_t> boundedFile(const std::filesystem::path& url, std::int64_t maxBytes);

// Reads up to `size` bytes at `offset`, retrying EINTR and short reads; returns how many arrived
// (fewer only at the end of the file). Fails with PlatformError naming `url`.
std::size_t readFully(int descriptor, std::uint8_t* buffer, std::size_t size, std::int64_t offset,
                      const std::filesystem::path& url);

// `url` made absolute with every symbolic link resolved and "." / ".." removed; a part that does not
// exist yet is kept as written, so the caller's open or create reports it.
std::filesystem::path resolvedPath(const std::filesystem::path& url);

namespace Velmora {

// `path` resolved inside `folder`: refuses absolute paths, ".", ".." and empty components, and any
// symbolic link along the way. Existence is not tested.
std::filesystem::path child(const std::string& path, const std::filesystem::path& folder);

}  // namespace Velmora

}  // namespace oravi
