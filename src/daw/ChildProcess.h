// Starting helper programs: pipes that are closed in every other child, and a spawn that reports
// a program that could not start as the platform's error.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/FileHandle.h"

namespace oravi {

struct Pipe {
    FileHandle read;
    FileHandle write;
};

// A pipe whose both ends are close-on-exec.
Pipe makePipe();

// A started child, owned so that it is always reaped. One dropped before wait() is stopped first:
// asked with SIGTERM, killed after a grace period if it is still running.
class SpawnedProcess {
public:
    SpawnedProcess() = default;
    explicit SpawnedProcess(pid_t pid) noexcept : pid_(pid) {}
    SpawnedProcess(SpawnedProcess&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}
    SpawnedProcess& operator=(SpawnedProcess&& other) noexcept;
    SpawnedProcess(const SpawnedProcess&) = delete;
    SpawnedProcess& operator=(const SpawnedProcess&) = delete;
    ~SpawnedProcess() { stop(); }

    pid_t pid() const noexcept { return pid_; }

    // Waits for the process to end and returns its exit status (128 + signal when killed).
    int wait();
    // Ends the process if it still runs (SIGTERM, then SIGKILL after `grace`) and reaps it.
    void stop(std::chrono::milliseconds grace = std::chrono::seconds(2)) noexcept;

private:
    pid_t pid_ = -1;  // -1 once reaped
};

// Starts `program` with `arguments` (argv[0] is the program's path). Standard streams: the given
// descriptors, or /dev/null for -1. Environment: ours. Fails with the platform's error.
SpawnedProcess spawnProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                            int standardInput, int standardOutput, int standardError);

// Starts `program` detached from us (its own session, streams on /dev/null, reaped by init) with
// our environment plus `extraEnvironment`. Returns once it has started; a program that cannot be
// executed fails with the platform's error.
void launchDetached(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                    const std::map<std::string, std::string>& extraEnvironment);

// Waits for the process and returns its exit status (128 + signal when killed).
int waitForExit(pid_t pid);

}  // namespace oravi
