#include "support/RestrictedChild.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "support/TempDir.h"

namespace oravi::test {

namespace {

// Applies the restrictions in the child; the reason on failure.
std::optional<std::string> restrict(const Restrictions& restrictions) {
    if (restrictions.fileSizeLimit) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{*restrictions.fileSizeLimit, *restrictions.fileSizeLimit};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("setrlimit: ") + std::strerror(errno);
    }
    if (restrictions.user) {
        const auto id = *restrictions.user;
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
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

ProgramResult runRestricted(const Restrictions& restrictions, const std::string& program,
                            const std::vector<std::string>& arguments,
                            const std::map<std::string, std::optional<std::string>>& environment) {
    TempDir capture;
    const auto outPath = capture / "out";
    const auto errPath = capture / "err";
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        // Opened before the user changes, so the unprivileged program can still report.
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        for (const auto& [name, value] : environment) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
        if (const auto reason = restrict(restrictions)) {
            [[maybe_unused]] auto ignored = ::write(2, reason->data(), reason->size());
            ::_exit(125);
        }
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ProgramResult result;
    result.status = waitFor(child);
    result.out = readFile(outPath);
    result.err = readFile(errPath);
    return result;
}

std::optional<std::string> runRestricted(const Restrictions& restrictions, const std::function<std::string()>& work) {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        ::close(pipe[0]);
        if (restrict(restrictions)) ::_exit(125);
        std::string text;
        try {
            text = work();
        } catch (const std::exception& error) {
            text = std::string("exception: ") + error.what();
        }
        for (std::size_t done = 0; done < text.size();) {
            const auto wrote = ::write(pipe[1], text.data() + done, text.size() - done);
            if (wrote <= 0) ::_exit(126);
            done += static_cast<std::size_t>(wrote);
        }
        ::_exit(0);  // no destructors or exit handlers of the test process run twice
    }
    ::close(pipe[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(pipe[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0) {
            if (errno == EINTR) continue;
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipe[0]);
    if (waitFor(child) != 0) return std::nullopt;
    return text;
}

}  // namespace oravi::test
