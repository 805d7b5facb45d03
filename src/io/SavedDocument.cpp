#include "io/SavedDocument.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "base/PlatformError.h"
#include "io/OutputFile.h"
#include "io/WriteCalls.h"

namespace oravi {

namespace fs = std::filesystem;

namespace {

// A hidden name beside `url` that no other save of this process uses.
fs::path besideName(const fs::path& url) {
    static std::atomic<unsigned> counter{0};
    return url.parent_path() / ("." + url.filename().string() + ".saving-" + std::to_string(::getpid()) +
                                "-" + std::to_string(counter++));
}

// Writes and flushes the new file, then lets `rename` give it its name; removes it on any failure.
template <class Rename>
void saveThrough(const fs::path& url, std::string_view bytes, mode_t mode, Rename rename) {
    const auto temporary = besideName(url);
    OutputFile file(temporary);
    try {
        file.write(bytes.data(), bytes.size(), 0);
        file.finish();
        // Permissions before the name: the file is never seen under it with other ones.
        if (::chmod(temporary.c_str(), mode) != 0) throwPlatformError("save", url);
        if (rename(temporary.c_str(), url.c_str()) != 0) throwPlatformError("save", url);
    } catch (...) {
        writeCalls().unlink(temporary.c_str());
        throw;
    }
    flushFolder(url.parent_path().empty() ? fs::path(".") : url.parent_path());
}

}  // namespace

void saveReplacing(const fs::path& url, std::string_view bytes) {
    struct stat existing {};
    if (::lstat(url.c_str(), &existing) != 0) throwPlatformError("save", url);
    if (S_ISLNK(existing.st_mode)) throw PlatformError(ELOOP, "save", url);
    if (!S_ISREG(existing.st_mode)) throw PlatformError(EISDIR, "save", url);
    saveThrough(url, bytes, existing.st_mode & 07777, writeCalls().renameReplacing);
}

void saveAsNew(const fs::path& url, std::string_view bytes) {
    const auto mask = ::umask(0);
    ::umask(mask);
    saveThrough(url, bytes, 0666 & ~mask, writeCalls().renameNoReplace);
}

}  // namespace oravi
