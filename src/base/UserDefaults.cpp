#include "base/UserDefaults.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <sstream>
#include <vector>

#include "base/FileHandle.h"
#include "base/PlatformError.h"

namespace oravi::UserDefaults {

namespace {

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

bool isSmallRegularFile(const struct stat& status) {
    return S_ISREG(status.st_mode) && status.st_size >= 0 &&
           static_cast<std::size_t>(status.st_size) <= storeBound;
}

// The store's lines, or none when it is absent or not a small regular file. Opened without
// blocking, so a FIFO put in its place between the caller's stat and this open cannot hang us.
std::vector<std::string> readLines(const std::filesystem::path& path) {
    const FileHandle file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (!file || ::fstat(file.get(), &status) != 0 || !isSmallRegularFile(status)) return {};
    std::string text(storeBound + 1, '\0');
    std::size_t filled = 0;
    while (filled < text.size()) {
        const auto got = ::read(file.get(), text.data() + filled, text.size() - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return {};
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    if (filled > storeBound) return {};  // grew past the bound while being read
    text.resize(filled);
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// The lines last read and what the store looked like then. A file changed within the same clock
// tick as an earlier read can keep its size and times, so a store changed less than `settleTime`
// before it was read is read again on every call until it has settled.
struct ReadStore {
    std::filesystem::path path;
    struct stat status {};
    timespec readAt{};
    std::vector<std::string> lines;
    bool valid = false;

    static constexpr time_t settleTime = 2;  // seconds; covers file systems with coarse times

    bool describes(const std::filesystem::path& now, const struct stat& seen) const {
        return valid && now == path && seen.st_dev == status.st_dev && seen.st_ino == status.st_ino &&
               seen.st_size == status.st_size && sameTime(seen.st_mtim, status.st_mtim) &&
               sameTime(seen.st_ctim, status.st_ctim) && status.st_mtim.tv_sec + settleTime < readAt.tv_sec &&
               status.st_ctim.tv_sec + settleTime < readAt.tv_sec;
    }
};

std::mutex storeMutex;
ReadStore lastRead;

std::vector<std::string> storeLines() {
    const auto path = storePath();
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !isSmallRegularFile(status)) return {};
    const std::lock_guard lock(storeMutex);
    if (!lastRead.describes(path, status)) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        lastRead = {path, status, now, readLines(path), true};
    }
    return lastRead.lines;
}

bool isSection(const std::string& line) {
    const auto text = trimmed(line);
    return text.size() >= 2 && text.front() == '[' && text.back() == ']';
}

// QSettings writes plain values unquoted; a value it had to quote comes back without the quotes.
std::string unquoted(const std::string& value) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        return value.substr(1, value.size() - 2);
    return value;
}

// Writes `text` as a new file and flushes it to the disk; a failure removes the partial file.
void writeFlushed(const std::filesystem::path& path, const std::string& text,
                  const std::filesystem::path& store) {
    FileHandle file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!file) throwPlatformError("save", store);
    std::size_t done = 0;
    int failure = 0;
    while (done < text.size() && failure == 0) {
        const auto wrote = ::write(file.get(), text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0)
            failure = wrote < 0 ? errno : EIO;
        else
            done += static_cast<std::size_t>(wrote);
    }
    if (failure == 0 && ::fsync(file.get()) != 0) failure = errno;
    if (failure == 0 && ::close(file.release()) != 0) failure = errno;
    if (failure != 0) {
        ::unlink(path.c_str());
        throw PlatformError(failure, "save", store);
    }
}

}  // namespace

std::filesystem::path storePath() {
    std::filesystem::path base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::filesystem::path(home) / ".config";
    } else {
        base = ".config";
    }
    return base / "ORAVI" / "Velmora.conf";
}

std::optional<std::string> string(const std::string& key) {
    bool inGeneral = false;
    for (const auto& line : storeLines()) {
        if (isSection(line)) {
            inGeneral = trimmed(line) == "[General]";
            continue;
        }
        if (!inGeneral) continue;
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        if (trimmed(line.substr(0, equals)) == key) return unquoted(trimmed(line.substr(equals + 1)));
    }
    return std::nullopt;
}

void setString(const std::string& key, const std::string& value) {
    auto lines = storeLines();
    std::vector<std::string> out;
    bool inGeneral = false;
    bool sawGeneral = false;
    bool written = false;
    for (const auto& line : lines) {
        if (isSection(line)) {
            if (inGeneral && !written) {
                out.push_back(key + "=" + value);
                written = true;
            }
            inGeneral = trimmed(line) == "[General]";
            sawGeneral = sawGeneral || inGeneral;
            out.push_back(line);
            continue;
        }
        const auto equals = line.find('=');
        if (inGeneral && equals != std::string::npos && trimmed(line.substr(0, equals)) == key) {
            if (!written) out.push_back(key + "=" + value);
            written = true;
            continue;
        }
        out.push_back(line);
    }
    if (!written) {
        if (!sawGeneral) {
            out.insert(out.begin(), {"[General]", key + "=" + value});
        } else {
            out.push_back(key + "=" + value);
        }
    }
    const auto path = storePath();
    std::string text;
    for (const auto& line : out) text += line + '\n';
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) throw PlatformError(error.value(), "save", path);
    const auto temporary = path.parent_path() / (".Velmora.conf." + std::to_string(::getpid()));
    ::unlink(temporary.c_str());  // left by an earlier process of this number that was killed
    writeFlushed(temporary, text, path);
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int failure = errno;
        ::unlink(temporary.c_str());
        throw PlatformError(failure, "save", path);
    }
}

}  // namespace oravi::UserDefaults
