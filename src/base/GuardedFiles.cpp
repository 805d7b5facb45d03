#include "base/GuardedFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/LossyUTF8.h"
#include "base/Messages.h"
#include "base/PlatformError.h"
#include "base/VisibleText.h"

namespace oravi {

namespace fs = std::filesystem;

OpenedFile openReadOnly(const fs::path& url) {
    OpenedFile opened{FileHandle(::open(url.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC))};
    struct stat status {};
    if (opened.handle && ::fstat(opened.handle.get(), &status) == 0 && S_ISREG(status.st_mode)) {
        opened.regular = true;
        opened.size = static_cast<std::uint64_t>(status.st_size);
    }
    return opened;
}

FileHandle openRegular(const fs::path& url) {
    auto opened = openReadOnly(url);
    // The whole path: many files share a name ("lead.wav" in every song, "show.json" in every package).
    if (!opened.handle) {
        const auto name = visibleText(decodeUTF8Lossy(url.string()));
        throw ShowError(uiText("無法讀取「" + name + "」。", "Could not read \"" + name + "\"."));
    }
    if (!opened.regular) {
        const auto name = visibleText(decodeUTF8Lossy(url.string()));
        throw ShowError(uiText("來源「" + name + "」須為一般檔案。",
                               "The source \"" + name + "\" must be a regular file."));
    }
    return std::move(opened.handle);
}

std::size_t readFully(int descriptor, std::uint8_t* buffer, std::size_t size, std::int64_t offset,
                      const fs::path& url) {
    std::size_t done = 0;
    while (done < size) {
        const auto got = ::pread(descriptor, buffer + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR) continue;
            throwPlatformError("read", url);
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

std::vector<std::uint8_t> boundedFile(const fs::path& url, std::int64_t maxBytes) {
    const auto handle = openRegular(url);
    std::vector<std::uint8_t> bytes;
    const auto limit = static_cast<std::size_t>(maxBytes) + 1;
    // Grow in steps so a small file costs little and an oversized one costs at most its limit.
    std::size_t filled = 0;
    while (filled < limit) {
        const auto step = std::min<std::size_t>(limit - filled, std::max<std::size_t>(65536, filled));
        bytes.resize(filled + step);
        const auto got =
            readFully(handle.get(), bytes.data() + filled, step, static_cast<std::int64_t>(filled), url);
        filled += got;
        if (got < step) break;
    }
    bytes.resize(filled);
    if (bytes.size() > static_cast<std::size_t>(maxBytes)) {
        const auto name = visibleText(url.string());
        const auto bound = std::to_string(maxBytes);
        throw ShowError(
            uiText(name + "超出" + bound + " bytes。", name + " is larger than " + bound + " bytes."));
    }
    return bytes;
}

fs::path resolvedPath(const fs::path& url) {
    const auto absolute = fs::absolute(url).lexically_normal();
    std::error_code error;
    auto resolved = fs::weakly_canonical(absolute, error);
    return error ? absolute : resolved;
}

namespace Velmora {

namespace {

// A NUL would end the path early at the system call, silently naming another file; in a message it
// is shown as U+2400 so the line is not cut either.
void requireNoNUL(const std::string& path) {
    if (path.find('\0') == std::string::npos) return;
    const auto shown = visibleText(path);
    throw ShowError(uiText("路徑「" + shown + "」不得包含NUL字元。",
                           "The path \"" + shown + "\" must not contain a NUL character."));
}

}  // namespace

fs::path child(const std::string& path, const fs::path& folder) {
    requireNoNUL(path);
    const auto relativeMessage = [&] {
        return uiText("請使用工作單內的相對路徑「" + path + "」。",
                      "Use a path relative to the worksheet: \"" + path + "\".");
    };
    require(!path.empty() && path.front() != '/', relativeMessage);
    std::size_t start = 0;
    while (true) {
        const auto slash = path.find('/', start);
        const auto piece = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        require(!piece.empty() && piece != "." && piece != "..", relativeMessage);
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    auto resolved = (folder / path).lexically_normal();
    // Walk the components inside the folder: any of them being a link refuses the path, wherever
    // the link points. A missing component ends the walk; the caller's open reports it.
    auto walked = folder;
    for (const auto& component : fs::path(path)) {
        walked /= component;
        struct stat status {};
        if (::lstat(walked.c_str(), &status) != 0) break;
        require(!S_ISLNK(status.st_mode), [&] {
            return uiText("來源不接受符號連結「" + path + "」。",
                          "Sources cannot be symbolic links: \"" + path + "\".");
        });
    }
    return resolved;
}

}  // namespace Velmora

}  // namespace oravi
