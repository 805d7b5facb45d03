/*
 * Captures a file's device, inode, size and timestamps from stat results and compares them. It
 * also decides by identity whether a path is a folder or lies inside it. identityOf and identityAt
 * both build their result through FileIdentity::of, and isSameOrInside is isSameOrInsideAny with a
 * one-element list.
 */
#include "base/FileIdentity.h"

#include <set>
#include <utility>

namespace oravi {

namespace {
// Both seconds and nanoseconds must match, so a change of a single nanosecond counts as a
// different state.
bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }
}  // namespace

FileIdentity FileIdentity::of(const struct stat& status) {
    FileIdentity identity;
    identity.device = static_cast<std::uint64_t>(status.st_dev);
    identity.inode = static_cast<std::uint64_t>(status.st_ino);
    identity.size = static_cast<std::int64_t>(status.st_size);
    identity.modified = status.st_mtim;
    identity.changed = status.st_ctim;
    return identity;
}

bool FileIdentity::operator==(const FileIdentity& other) const {
    return sameFile(other) && size == other.size && sameTime(modified, other.modified) &&
           sameTime(changed, other.changed);
}

std::optional<FileIdentity> identityOf(int descriptor) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) return std::nullopt;
    return FileIdentity::of(status);
}

std::optional<FileIdentity> identityAt(const std::filesystem::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return std::nullopt;
    return FileIdentity::of(status);
}

bool isSameOrInside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    return isSameOrInsideAny(path, {folder});
}

bool isSameOrInsideAny(const std::filesystem::path& path, const std::vector<std::filesystem::path>& folders) {
    std::set<std::pair<dev_t, ino_t>> targets;
    for (const auto& folder : folders) {
        struct stat target {};
        // A folder whose stat fails is left out. Two folders naming the same directory collapse
        // into one set entry.
        if (::stat(folder.c_str(), &target) == 0) targets.emplace(target.st_dev, target.st_ino);
    }
    if (targets.empty()) return false;
    // The walk is lexical: "/a/b/../c" becomes "/a/c" before any parent is tested. Each step is
    // then checked with stat, which follows links, and compared by device and inode until the
    // root.
    auto walked = std::filesystem::absolute(path).lexically_normal();
    while (true) {
        struct stat status {};
        if (::stat(walked.c_str(), &status) == 0 && targets.count({status.st_dev, status.st_ino}))
            return true;
        if (!walked.has_relative_path()) return false;  // the root was compared last
        walked = walked.parent_path();
    }
}

}  // namespace oravi
