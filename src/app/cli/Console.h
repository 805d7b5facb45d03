// What a command run sees of the terminal: standard output for results, standard error for the
// failure and, only when it is a terminal, one status line rewritten in place. The console is the
// operations' progress observer, and a caught interruption is its request to stop.
#pragma once

#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>

#include "base/Progress.h"

namespace oravi::commands {

// Standard output refused a result (closed, full, or its reader went away).
class OutputFailed : public std::runtime_error {
public:
    explicit OutputFailed(int error);
    int error() const { return error_; }

private:
    int error_;
};

class Console : public ProgressObserver {
public:
    // Decides once whether standard error can hold a status line: a terminal, TERM set and not
    // "dumb". NO_COLOR leaves the line without emphasis.
    Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    void progress(const ProgressReport& report) override;
    bool shouldStop() override;

    // Writes one line (and a line feed) to standard output, clearing the status line first; control
    // characters in it are shown as visible symbols (visibleText), so one line stays one line. Fails
    // with OutputFailed; never ends the process by SIGPIPE (the command line ignores it).
    void printLine(const std::string& line);
    // Writes one line to standard error the same way, clearing the status line first.
    void printError(const std::string& line);

private:
    void clearStatus();  // with mutex_ held

    std::mutex mutex_;
    bool statusShown_ = false;  // a status line is on the screen now
    bool terminal_ = false;
    bool emphasis_ = false;
    bool started_ = false;
    ProgressStep step_ = ProgressStep::loading;
    std::chrono::steady_clock::time_point stepStart_;
    std::int64_t lastBytes_ = 0;
};

}  // namespace oravi::commands
