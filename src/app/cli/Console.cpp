/*
 * Implements the console. Progress reports become one status line on standard error, redrawn in
 * place, and every result or error line clears that status line before it is written. One mutex
 * covers progress and printing, so a status redraw and a printed line never interleave.
 */
#include "app/cli/Console.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "app/cli/Interruption.h"
#include "app/cli/StatusLine.h"
#include "base/Messages.h"
#include "base/StreamWrite.h"
#include "base/VisibleText.h"

namespace oravi::commands {

namespace {

// The width of the terminal behind standard error, or 80 when the query fails or reports zero
// columns.
std::size_t terminalColumns() {
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

bool isSetAndNotEmpty(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

}  // namespace

OutputFailed::OutputFailed(int error)
    : std::runtime_error(uiText("無法輸出結果：" + std::string(std::strerror(error)) + "。",
                                "Could not print the result: " + std::string(std::strerror(error)) + ".")),
      error_(error) {}

Console::Console() {
    const char* term = std::getenv("TERM");
    // Decided once here; when it is false, progress returns at once, so a redirected standard
    // error never gets status text.
    terminal_ = ::isatty(STDERR_FILENO) == 1 && term && *term && std::strcmp(term, "dumb") != 0;
    emphasis_ = !isSetAndNotEmpty("NO_COLOR");
}

void Console::progress(const ProgressReport& report) {
    if (!terminal_) return;
    const std::lock_guard lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    // The elapsed time restarts when the step changes or the byte count goes backwards; for
    // example, 5000 bytes followed by 1200 restarts the clock.
    if (!started_ || report.step != step_ || report.bytesDone < lastBytes_) {
        stepStart_ = now;
        started_ = true;
    }
    step_ = report.step;
    lastBytes_ = report.bytesDone;
    const double seconds = std::chrono::duration<double>(now - stepStart_).count();
    // One column stays free so the cursor never wraps onto a new line.
    const auto columns = terminalColumns();
    // With 80 columns the status text may use 79, and a one-column terminal still gets 1.
    auto text = statusText(report, seconds, columns > 1 ? columns - 1 : 1);
    if (emphasis_) {
        const auto label = progressStepLabel(report.step);
        // Bold is added only when the text begins with the whole label; otherwise the text is left
        // plain.
        if (text.starts_with(label)) text = "\033[1m" + label + "\033[0m" + text.substr(label.size());
    }
    // The carriage return goes back to column 0, and ESC[K erases whatever a longer earlier line
    // left to the right.
    writeToStream(STDERR_FILENO, "\r" + text + "\033[K");
    statusShown_ = true;
}

bool Console::shouldStop() { return interruption() != 0; }

void Console::clearStatus() {
    if (!statusShown_) return;
    writeToStream(STDERR_FILENO, "\r\033[K");
    statusShown_ = false;
}

// Lines carry the show's own names and paths; a control character in one of them would split the
// line or reach the terminal, so every line is written with its controls made visible.
void Console::printLine(const std::string& line) {
    const std::lock_guard lock(mutex_);
    clearStatus();
    if (const int error = writeToStream(STDOUT_FILENO, visibleText(line) + "\n"); error != 0)
        throw OutputFailed(error);
}

void Console::printError(const std::string& line) {
    const std::lock_guard lock(mutex_);
    clearStatus();
    // Unlike printLine, a failed write here is not turned into an exception.
    writeToStream(STDERR_FILENO, visibleText(line) + "\n");
}

}  // namespace oravi::commands
