// The fallible system calls with which exports and imports create and remove files, in one
// replaceable place: tests swap in versions that fail at a chosen moment, or that make a target
// appear just before the final rename. Reading the sources is not among them.
#pragma once

#include <sys/types.h>

#include <functional>

namespace oravi {

struct WriteCalls {
    std::function<int(const char* path, int flags, mode_t mode)> open;
    std::function<ssize_t(int descriptor, const void* bytes, size_t size, off_t offset)> pwrite;
    std::function<int(int descriptor, off_t size)> ftruncate;
    // Switches direct writes (O_DIRECT, past the page cache) on or off for an open file.
    std::function<int(int descriptor, bool on)> setDirect;
    std::function<int(int descriptor)> fsync;
    // Flushes the whole file system holding the descriptor (syncfs).
    std::function<int(int descriptor)> syncfs;
    std::function<int(int descriptor)> close;
    std::function<int(const char* path, mode_t mode)> mkdir;
    // Removal, used only to clear away a staging folder after a failure.
    std::function<int(const char* path)> unlink;
    std::function<int(const char* path)> rmdir;
    std::function<int(const char* existing, const char* created)> link;
    // rename that fails with EEXIST instead of replacing the target
    std::function<int(const char* from, const char* to)> renameNoReplace;
    // rename that replaces the target in one step (saving over a document)
    std::function<int(const char* from, const char* to)> renameReplacing;

    // The real system calls.
    static WriteCalls system();
};

// The calls in force; the real ones unless a test installed others.
const WriteCalls& writeCalls();

// Installs `calls` for the lifetime of the object (tests only; not thread-safe against exports
// running at the same moment).
class ScopedWriteCalls {
public:
    explicit ScopedWriteCalls(WriteCalls calls);
    ~ScopedWriteCalls();
    ScopedWriteCalls(const ScopedWriteCalls&) = delete;
    ScopedWriteCalls& operator=(const ScopedWriteCalls&) = delete;

private:
    WriteCalls previous_;
};

}  // namespace oravi
