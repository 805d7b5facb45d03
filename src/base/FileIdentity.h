// What the file system says about a file without reading it: which file it is (device and inode)
// and the state of its content (size, modification and change times). No program can set a change
// time back, so an unchanged state means nothing was written since it was taken.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <vector>

namespace oravi {

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    timespec modified{};
    timespec changed{};

    static FileIdentity of(const struct stat& status);
    // The same file, whatever happened to its content.
    bool sameFile(const FileIdentity& other) const { return device == other.device && inode == other.inode; }
    // The same file in the same state.
    bool operator==(const FileIdentity& other) const;
};

// The state of an open descriptor; nullopt when the query fails.
std::optional<FileIdentity> identityOf(int descriptor);
// The state of whatever the path names, without following a final symbolic link; nullopt when absent.
std::optional<FileIdentity> identityAt(const std::filesystem::path& path);

// Whether `path` is `folder` or lies below it, decided by device and inode rather than by spelling:
// `path` and each of its parents that exists is compared with `folder`, so a second way to reach
// the folder (a bind mount, a link) is seen through. False when `folder` cannot be queried.
bool isSameOrInside(const std::filesystem::path& path, const std::filesystem::path& folder);
// The same for several folders at once: whether `path` is or lies below any of them. Folders that
// cannot be queried are left out.
bool isSameOrInsideAny(const std::filesystem::path& path, const std::vector<std::filesystem::path>& folders);

}  // namespace oravi
