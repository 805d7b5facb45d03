/*
 * Builds the table of real system calls and keeps one process-wide table, which writeCalls() reads
 * and ScopedWriteCalls swaps out and later restores. Each entry only forwards its arguments to the
 * matching system call and returns its result.
 */
#include "io/WriteCalls.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace oravi {

namespace {
WriteCalls& installed() {
    // A function-local static, built on first use, so the real calls are in force before any test
    // installs others.
    static WriteCalls calls = WriteCalls::system();
    return calls;
}
}  // namespace

WriteCalls WriteCalls::system() {
    WriteCalls calls;
    calls.open = [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); };
    calls.pwrite = [](int fd, const void* bytes, size_t size, off_t offset) {
        return ::pwrite(fd, bytes, size, offset);
    };
    calls.ftruncate = [](int fd, off_t size) { return ::ftruncate(fd, size); };
    calls.setDirect = [](int fd, bool on) {
        const int flags = ::fcntl(fd, F_GETFL);
        // Sets or clears only O_DIRECT among the file's current status flags; a failed F_GETFL
        // gives -1 and changes nothing.
        return flags < 0 ? -1 : ::fcntl(fd, F_SETFL, on ? flags | O_DIRECT : flags & ~O_DIRECT);
    };
    calls.fsync = [](int fd) { return ::fsync(fd); };
    calls.syncfs = [](int fd) { return ::syncfs(fd); };
    calls.close = [](int fd) { return ::close(fd); };
    calls.mkdir = [](const char* path, mode_t mode) { return ::mkdir(path, mode); };
    calls.unlink = [](const char* path) { return ::unlink(path); };
    calls.rmdir = [](const char* path) { return ::rmdir(path); };
    calls.link = [](const char* existing, const char* created) { return ::link(existing, created); };
    calls.renameNoReplace = [](const char* from, const char* to) {
        // RENAME_NOREPLACE makes the kernel fail with EEXIST, not replace, checked and renamed in
        // one step.
        return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
    };
    calls.renameReplacing = [](const char* from, const char* to) { return ::rename(from, to); };
    return calls;
}

const WriteCalls& writeCalls() { return installed(); }

// Keeps the calls in force so the destructor can put them back; nested scopes restore correctly
// only in reverse order.
ScopedWriteCalls::ScopedWriteCalls(WriteCalls calls) : previous_(installed()) {
    installed() = std::move(calls);
}

ScopedWriteCalls::~ScopedWriteCalls() { installed() = std::move(previous_); }

}  // namespace oravi
