/*
 * Applies resource and user restrictions in a forked child: restrict sets a file-size limit and
 * then switches user and group, returning the reason for the first step that fails. The program
 * overload passes restrict to runProgram to run just before exec. The function overload forks
 * itself, runs `work` in the child and sends the returned text back through a pipe; the parent
 * reads until end of file and then waits for the exit status.
 */
#include "support/RestrictedChild.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace oravi::test {

namespace {

// Applies the restrictions in the child; the reason on failure.
std::optional<std::string> restrict(const Restrictions& restrictions) {
    // SIGXFSZ is ignored before the limit is set, so writing past it fails with EFBIG instead of
    // killing the child.
    if (restrictions.fileSizeLimit) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{*restrictions.fileSizeLimit, *restrictions.fileSizeLimit};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("setrlimit: ") + std::strerror(errno);
    }
    if (restrictions.user) {
        const auto id = *restrictions.user;
        // Groups and group id are dropped before the user id, because once setuid gives up root
        // the process may no longer change them.
        if (::setgroups(0, nullptr) != 0) return std::string("setgroups: ") + std::strerror(errno);
        if (::setgid(id) != 0) return std::string("setgid: ") + std::strerror(errno);
        if (::setuid(id) != 0) return std::string("setuid: ") + std::strerror(errno);
    }
    return std::nullopt;
}

int waitFor(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal gives 128 plus the signal number, as in a shell: SIGKILL gives
    // 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

ProgramResult runRestricted(const Restrictions& restrictions, const std::string& program,
                            const std::vector<std::string>& arguments,
                            const std::map<std::string, std::optional<std::string>>& environment) {
    // The capture files are opened before the restrictions apply, so an unprivileged program can
    // still report.
    return runProgram(program, arguments, environment, {}, [&] { return restrict(restrictions); });
}

std::optional<std::string> runRestricted(const Restrictions& restrictions,
                                         const std::function<std::string()>& work) {
    int pipe[2];
    // O_CLOEXEC keeps programs that `work` starts from inheriting either end of the pipe.
    if (::pipe2(pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        ::close(pipe[0]);
        // The reason for failing is not sent back; the parent only sees status 125 and returns an
        // empty optional.
        if (restrict(restrictions)) ::_exit(125);
        std::string text;
        try {
            text = work();
        } catch (const std::exception& error) {
            text = std::string("exception: ") + error.what();
        }
        for (std::size_t done = 0; done < text.size();) {
            const auto wrote = ::write(pipe[1], text.data() + done, text.size() - done);
            // A failed or empty write ends the child with 126, so partial text is never mistaken
            // for a success.
            if (wrote <= 0) ::_exit(126);
            done += static_cast<std::size_t>(wrote);
        }
        ::_exit(0);  // no destructors or exit handlers of the test process run twice
    }
    ::close(pipe[1]);
    std::string text;
    char buffer[4096];
    // read returns 0 only when no process holds the write end any more, which is why the parent
    // closed its own copy first; end of file then comes when the child exits.
    for (ssize_t got; (got = ::read(pipe[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0) {
            if (errno == EINTR) continue;
            // Any read error other than EINTR stops reading; the exit status then decides the
            // result.
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipe[0]);
    // Any nonzero status, a signal included, gives an empty optional; an empty text from a clean
    // exit is still returned.
    if (waitFor(child) != 0) return std::nullopt;
    return text;
}

}  // namespace oravi::test
