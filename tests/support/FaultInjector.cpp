/*
 * Wraps every WriteCalls entry so each call is first named and logged by enter, which may refuse
 * it with the errno from errorFor; only calls it lets through reach the real function. open
 * records which path each descriptor belongs to, so pwrite, fsync and the other descriptor calls
 * are named by that path through pathOf, and close forgets it again. A successful mkdir reports
 * the folder to created, which wakes the threads held by holdUntilCreated. All shared state is
 * guarded by lock_, and failAt and holdUntilCreated affect only calls made after them.
 */
#include "support/FaultInjector.h"

#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <regex>

namespace oravi::test {

namespace fs = std::filesystem;

FaultInjector::FaultInjector(fs::path root) : root_(std::move(root)) {}

void FaultInjector::failAt(std::string point, Mode mode) {
    std::lock_guard guard(lock_);
    point_ = std::move(point);
    mode_ = mode;
}

void FaultInjector::holdUntilCreated(std::string later, std::string first) {
    std::lock_guard guard(lock_);
    holdLater_ = std::move(later);
    holdFirst_ = std::move(first);
    // Clearing released_ makes calls on the later path wait; created or the first injected failure
    // sets it again.
    released_ = false;
}

int FaultInjector::errorFor(const std::string& call) {
    // What the system plausibly answers for each call on a full, broken or crowded machine.
    static const std::map<std::string, int> errors{
        {"open", EMFILE},         {"pwrite", ENOSPC}, {"ftruncate", EFBIG}, {"fsync", EIO},
        {"syncfs", EIO},          {"close", EIO},     {"mkdir", ENOSPC},    {"link", EMLINK},
        {"renameNoReplace", EIO}, {"unlink", EBUSY},  {"rmdir", EBUSY}};
    // A call name missing from the table makes at() throw std::out_of_range.
    return errors.at(call);
}

std::string FaultInjector::relative(const fs::path& path) const {
    auto text = path.lexically_relative(root_).generic_string();
    // When no relative form exists or the path lies outside root_, the full path is used as the
    // name instead.
    if (text.empty() || text.starts_with("..")) text = path.generic_string();
    static const std::regex uuid(
        R"((\.showpack-|\.oravi-daw-import-)[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12})");
    // Only uppercase hex digits match, and the prefix is kept, so a staging folder gets the same
    // name in every run whatever UUID it was given.
    return std::regex_replace(text, uuid, "$1*");
}

bool FaultInjector::enter(const std::string& call, const fs::path& path, int& error) {
    // The name is built before taking the lock; relative only reads root_, which does not change
    // after construction.
    const auto name = call + " " + relative(path);
    std::unique_lock guard(lock_);
    // A timed-out wait is not an error: the call goes on after at most ten seconds, so a hold
    // whose folder is never created only slows the run.
    if (!holdLater_.empty() && relative(path).starts_with(holdLater_))
        releasedChanged_.wait_for(guard, std::chrono::seconds(10), [this] { return released_; });
    // Each name is counted separately, so the third pwrite on the same file is "#3" however many
    // calls on other paths came between.
    const auto numbered = name + " #" + std::to_string(++counts_[name]);
    log_.push_back(numbered);
    // Before the first injection only the exact name fails; after it, fromThenOn fails every call
    // and once fails none, even one whose name matches again.
    const bool fail = injected_ ? mode_ == Mode::fromThenOn : numbered == point_;
    if (!fail) return false;
    error = errorFor(call);
    // Only the first failure's path and errno are kept, and it releases the hold, since the folder
    // held calls wait for may now never be created.
    if (!injected_) {
        injected_ = true;
        injectedPath_ = path;
        injectedError_ = error;
        released_ = true;
        releasedChanged_.notify_all();
    }
    return true;
}

fs::path FaultInjector::pathOf(int descriptor) {
    std::lock_guard guard(lock_);
    const auto found = descriptors_.find(descriptor);
    // Descriptors not opened through these calls have no recorded path and are all named by this
    // placeholder.
    return found == descriptors_.end() ? fs::path("(unknown descriptor)") : found->second;
}

void FaultInjector::created(const fs::path& folder) {
    std::lock_guard guard(lock_);
    if (relative(folder) == holdFirst_) {
        released_ = true;
        releasedChanged_.notify_all();
    }
}

WriteCalls FaultInjector::calls() {
    const auto real = WriteCalls::system();
    auto calls = real;
    // A folder's path is named with a trailing "/" so that its calls read apart from a file's.
    const auto asFolder = [](const char* path) { return fs::path(path).lexically_normal() / ""; };
    calls.open = [=, this](const char* path, int flags, mode_t mode) {
        // An O_DIRECTORY open is named as a folder, so a later fsync on that descriptor reads like
        // "fsync a/b/ #1".
        const auto named = (flags & O_DIRECTORY) != 0 ? asFolder(path) : fs::path(path);
        int error = 0;
        // The comma expression sets errno and then returns -1, as a failing system call does.
        if (enter("open", named, error)) return errno = error, -1;
        const int descriptor = real.open(path, flags, mode);
        // errno is saved because taking the lock and inserting into the map may change it before
        // the caller reads it.
        const int saved = errno;
        if (descriptor >= 0) {
            std::lock_guard guard(lock_);
            descriptors_[descriptor] = named;
        }
        errno = saved;
        return descriptor;
    };
    calls.pwrite = [=, this](int descriptor, const void* bytes, size_t size, off_t offset) -> ssize_t {
        int error = 0;
        if (enter("pwrite", pathOf(descriptor), error)) return errno = error, -1;
        return real.pwrite(descriptor, bytes, size, offset);
    };
    calls.ftruncate = [=, this](int descriptor, off_t size) {
        int error = 0;
        if (enter("ftruncate", pathOf(descriptor), error)) return errno = error, -1;
        return real.ftruncate(descriptor, size);
    };
    calls.fsync = [=, this](int descriptor) {
        int error = 0;
        if (enter("fsync", pathOf(descriptor), error)) return errno = error, -1;
        return real.fsync(descriptor);
    };
    calls.syncfs = [=, this](int descriptor) {
        int error = 0;
        if (enter("syncfs", pathOf(descriptor), error)) return errno = error, -1;
        return real.syncfs(descriptor);
    };
    calls.close = [=, this](int descriptor) {
        int error = 0;
        const bool fail = enter("close", pathOf(descriptor), error);
        {
            std::lock_guard guard(lock_);
            // The entry is erased before the real close, because afterwards another thread may
            // already have opened a file under the same number and recorded it.
            descriptors_.erase(descriptor);
        }
        // Linux releases the descriptor even when close reports an error, so a failing close
        // closes too; retrying it could close a descriptor another thread just opened.
        const int result = real.close(descriptor);
        // The injected errno replaces the real result even though the descriptor really was
        // closed.
        if (fail) return errno = error, -1;
        return result;
    };
    calls.mkdir = [=, this](const char* path, mode_t mode) {
        int error = 0;
        if (enter("mkdir", asFolder(path), error)) return errno = error, -1;
        const int result = real.mkdir(path, mode);
        const int saved = errno;
        // Only a successful mkdir counts as creating the folder; an EEXIST from a writer that lost
        // the race does not release the hold.
        if (result == 0) created(asFolder(path));
        errno = saved;
        return result;
    };
    calls.unlink = [=, this](const char* path) {
        int error = 0;
        if (enter("unlink", path, error)) return errno = error, -1;
        return real.unlink(path);
    };
    calls.rmdir = [=, this](const char* path) {
        int error = 0;
        if (enter("rmdir", asFolder(path), error)) return errno = error, -1;
        return real.rmdir(path);
    };
    calls.link = [=, this](const char* existing, const char* created) {
        int error = 0;
        // link is named by the new name and renameNoReplace by its target, so the existing file's
        // path never appears in their names.
        if (enter("link", created, error)) return errno = error, -1;
        return real.link(existing, created);
    };
    calls.renameNoReplace = [=, this](const char* from, const char* to) {
        int error = 0;
        if (enter("renameNoReplace", to, error)) return errno = error, -1;
        return real.renameNoReplace(from, to);
    };
    return calls;
}

std::vector<std::string> FaultInjector::log() const {
    std::lock_guard guard(lock_);
    return log_;
}

bool FaultInjector::injected() const {
    std::lock_guard guard(lock_);
    return injected_;
}

fs::path FaultInjector::injectedPath() const {
    std::lock_guard guard(lock_);
    // A folder's path ends in "/" and has no filename, so "a/b/" is returned as "a/b".
    return injectedPath_.has_filename() ? injectedPath_ : injectedPath_.parent_path();
}

int FaultInjector::injectedError() const {
    std::lock_guard guard(lock_);
    return injectedError_;
}

}  // namespace oravi::test
