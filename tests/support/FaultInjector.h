// Write calls for fault-injection loops: every call is passed to the real system call and named,
// and one chosen call fails with a plausible errno, either alone or together with every call
// after it. A loop first runs an operation cleanly to learn the names of all its calls, then runs
// it again once for each name.
//
// A name is the call, the path relative to a root folder with the staging folder's UUID replaced
// by "*", and the call's number among calls of that name, for example
// "pwrite .showpack-*/Songs/e1/bass.wav #3". A folder's path ends with "/". Calls on one file are
// made by one thread in a fixed order, so names do not depend on how threads interleave.
#pragma once

#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "io/WriteCalls.h"

namespace oravi::test {

class FaultInjector {
public:
    enum class Mode {
        once,        // only the chosen call fails
        fromThenOn,  // the chosen call and every later one fail, the clean-up's removals included
    };

    explicit FaultInjector(std::filesystem::path root);
    FaultInjector(const FaultInjector&) = delete;
    FaultInjector& operator=(const FaultInjector&) = delete;

    // Makes the call named `point` fail; without this every call succeeds as the system answers.
    void failAt(std::string point, Mode mode);

    // Holds every call on a path starting with `later` until a call creating the folder `first`
    // succeeded or a failure was injected. Writers working side by side otherwise race to create
    // a folder they share, and the number of calls that make varies from run to run.
    void holdUntilCreated(std::string later, std::string first);

    // The wrapping calls; valid while this object lives.
    WriteCalls calls();

    // Every call so far, by name, in the order they were made.
    std::vector<std::string> log() const;
    bool injected() const;
    // The real path of the call that failed first, and the errno it was given.
    std::filesystem::path injectedPath() const;
    int injectedError() const;

    // The errno a failing call of this kind ("open", "pwrite", ...) is given.
    static int errorFor(const std::string& call);

private:
    // Names the call, waits at the hold, and decides whether it fails; true: fail with `error`.
    bool enter(const std::string& call, const std::filesystem::path& path, int& error);
    std::string relative(const std::filesystem::path& path) const;
    std::filesystem::path pathOf(int descriptor);
    void created(const std::filesystem::path& folder);

    std::filesystem::path root_;
    std::string point_;
    Mode mode_ = Mode::once;
    std::string holdLater_, holdFirst_;
    bool released_ = true;

    mutable std::mutex lock_;
    std::condition_variable releasedChanged_;
    std::map<std::string, int> counts_;
    std::vector<std::string> log_;
    std::map<int, std::filesystem::path> descriptors_;
    bool injected_ = false;
    std::filesystem::path injectedPath_;
    int injectedError_ = 0;
};

}  // namespace oravi::test
