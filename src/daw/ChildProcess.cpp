/*
 * Starts helper programs in two ways and makes sure each child is reaped. spawnProcess uses
 * posix_spawn: the child gets the three given descriptors or /dev/null, every other descriptor is
 * closed, and SIGPIPE is set back to its default. The result is a SpawnedProcess that owns the
 * pid. launchDetached forks twice so the program ends up in its own session, outlives this
 * process, and is never our child. A close-on-exec pipe tells us whether the exec succeeded: a
 * successful exec closes it and the read sees end of file, while a failure writes errno into it.
 * SpawnedProcess clears pid_ in wait and stop, so a child is reaped only once.
 */
#include "daw/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "base/PlatformError.h"

extern char** environ;

namespace oravi {

namespace {

// The pointers lead into each string's own buffer and end with a null entry, as exec expects.
// `strings` must stay alive and unresized for as long as the result is used.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    out.reserve(strings.size() + 1);
    for (auto& text : strings) out.push_back(text.data());
    out.push_back(nullptr);
    return out;
}

}  // namespace

Pipe makePipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throwPlatformError("create a pipe for", "helper");
    return {FileHandle(ends[0]), FileHandle(ends[1])};
}

SpawnedProcess spawnProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                            int standardInput, int standardOutput, int standardError) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Index 0, 1 or 2 is also the descriptor number in the child. A negative descriptor is
    // replaced by /dev/null, opened read-only for standard input and write-only for the two
    // outputs.
    const int streams[3] = {standardInput, standardOutput, standardError};
    for (int target = 0; target < 3; ++target) {
        if (streams[target] >= 0) {
            posix_spawn_file_actions_adddup2(&actions, streams[target], target);
        } else {
            posix_spawn_file_actions_addopen(&actions, target, "/dev/null", target == 0 ? O_RDONLY : O_WRONLY,
                                             0);
        }
    }
    // Only the three streams reach the child: a descriptor we inherited, or one a library opened
    // without close-on-exec, would otherwise stay open in every helper we start.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // The child starts with default signal handling, whatever this process ignores.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<std::string> argv{program.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    auto argvPointers = pointers(argv);
    pid_t pid = -1;
    // posix_spawn returns its error number instead of setting errno, so `failure` goes to
    // PlatformError directly, after both attribute objects are destroyed.
    const int failure =
        ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argvPointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (failure != 0) throw PlatformError(failure, "start", program);
    return SpawnedProcess(pid);
}

void launchDetached(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                    const std::map<std::string, std::string>& extraEnvironment) {
    // Everything the children need is prepared before fork: after it only async-signal-safe calls.
    std::vector<std::string> argv{program.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    auto argvPointers = pointers(argv);
    std::vector<std::string> environment;
    // Inherited variables whose name is also in extraEnvironment are dropped, so the added value
    // replaces them rather than appearing twice. An inherited QUAVERLOOM_NO_PREFS=0 is left out,
    // and QUAVERLOOM_NO_PREFS=1 is appended after it.
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const auto name = text.substr(0, text.find('='));
        if (!extraEnvironment.count(name)) environment.push_back(text);
    }
    for (const auto& [name, value] : extraEnvironment) environment.push_back(name + "=" + value);
    auto environmentPointers = pointers(environment);
    auto report = makePipe();  // carries errno when exec fails; closed by a successful exec

    // The middle process starts a new session and forks the real program. The middle then exits at
    // once, so the program is reparented and this process only waits for the middle.
    const pid_t middle = ::fork();
    if (middle < 0) throwPlatformError("start", program);
    if (middle == 0) {
        ::setsid();
        const pid_t child = ::fork();
        if (child < 0) {
            // The program never started: say why, as a failed exec does.
            const int error = errno;
            [[maybe_unused]] auto ignored = ::write(report.write.get(), &error, sizeof error);
            ::_exit(1);
        }
        if (child != 0) ::_exit(0);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        // Nothing else stays open in the program but the close-on-exec report pipe (which tells us
        // whether the exec failed): not the /dev/null descriptor, nor anything we inherited.
        const auto reportEnd = static_cast<unsigned>(report.write.get());
        // Only 0, 1, 2 and the report end survive. If the report end is descriptor 7, descriptors
        // 3–6 and 8 upward are closed. If it is 3, the first call is skipped and the second starts
        // at 4.
        if (reportEnd > 3) ::close_range(3, reportEnd - 1, 0);
        ::close_range(std::max(reportEnd + 1, 3u), ~0u, 0);
        ::signal(SIGPIPE, SIG_DFL);
        ::execve(argvPointers[0], argvPointers.data(), environmentPointers.data());
        const int error = errno;
        [[maybe_unused]] auto ignored = ::write(report.write.get(), &error, sizeof error);
        ::_exit(127);
    }
    // Our copy of the write end must close. Otherwise the read below would never see end of file,
    // because this process itself would still hold a writer.
    report.write.reset();
    waitForExit(middle);
    int error = 0;
    ssize_t got;
    // The read blocks until the program's exec closes the last write end (0 bytes read) or an
    // errno arrives from a failed exec or a failed second fork. An interrupted read is retried.
    do {
        got = ::read(report.read.get(), &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    if (got == static_cast<ssize_t>(sizeof error)) throw PlatformError(error, "start", program);
}

// Any child this object already owns is stopped and reaped before it takes the other's.
// Self-assignment is skipped because stop would end the process being kept.
SpawnedProcess& SpawnedProcess::operator=(SpawnedProcess&& other) noexcept {
    if (this != &other) {
        stop();
        pid_ = std::exchange(other.pid_, -1);
    }
    return *this;
}

int SpawnedProcess::wait() {
    const int status = waitForExit(pid_);
    pid_ = -1;
    return status;
}

// pid_ is cleared first, so a later call or the destructor does nothing. A child that already
// exited is reaped without a signal. With the default 2 s grace, it polls every 10 ms, about 200
// times, before SIGKILL and a blocking wait.
void SpawnedProcess::stop(std::chrono::milliseconds grace) noexcept {
    if (pid_ <= 0) return;
    const pid_t pid = std::exchange(pid_, -1);
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return;
    ::kill(pid, SIGTERM);
    for (auto waited = std::chrono::milliseconds(0); waited < grace;
         waited += std::chrono::milliseconds(10)) {
        if (::waitpid(pid, &status, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// Returns -1 when waitpid fails for any reason other than EINTR. A signal death maps above 128:
// SIGTERM (15) gives 143.
int waitForExit(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace oravi
