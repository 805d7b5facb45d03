/*
 * Forks and runs a program to completion: the child changes its environment, connects standard
 * input to /dev/null and standard output and error to two files in a temporary folder, changes
 * folder, runs the optional inChild step and execs. The parent waits for the child and only then
 * reads both files. Writing to files instead of pipes lets the parent wait first without the child
 * blocking on full output. Status 126 means chdir failed, 125 that inChild gave a reason, 127 that
 * execv failed.
 */
#include "support/RunProgram.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include "support/TempDir.h"

extern char** environ;

namespace oravi::test {

// Changes the current process's environment, so it is meant to run only in the child after fork.
void applyEnvironment(const std::map<std::string, std::optional<std::string>>& environment) {
    for (const auto& [name, value] : environment) {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
}

ProgramResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::map<std::string, std::optional<std::string>>& environment,
                         const std::string& workingFolder,
                         const std::function<std::optional<std::string>()>& inChild) {
    // The capture folder outlives the child and is removed when this function returns, after both
    // files are read.
    TempDir capture;
    const auto outPath = capture / "out";
    const auto errPath = capture / "err";
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        applyEnvironment(environment);
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        if (!workingFolder.empty() && ::chdir(workingFolder.c_str()) != 0) ::_exit(126);
        // The reason goes to descriptor 2, which is already the err capture file, so it shows up
        // in result.err.
        if (const auto reason = inChild ? inChild() : std::nullopt) {
            [[maybe_unused]] auto ignored = ::write(2, reason->data(), reason->size());
            ::_exit(125);
        }
        std::vector<char*> argv;
        // argv[0] is the program path itself, and execv does not search PATH, so `program` must be
        // a path to the file.
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    ProgramResult result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = readFile(outPath);
    result.err = readFile(errPath);
    return result;
}

// VELMORA_EXE must be defined as a string when this file is compiled.
std::string velmoraProgram() { return VELMORA_EXE; }

}  // namespace oravi::test
