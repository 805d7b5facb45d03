#include "NewFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/FileHandle.h"
#include "base/PlatformError.h"

namespace corvane {

namespace fs = std::filesystem;

void writeNewFile(const fs::path& path, std::string_view bytes) {
    oravi::FileHandle file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (!file) oravi::throwPlatformError("create", path);
    while (!bytes.empty()) {
        const auto wrote = ::write(file.get(), bytes.data(), bytes.size());
        if (wrote < 0) {
            if (errno == EINTR) continue;
            oravi::throwPlatformError("write", path);
        }
        bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
}

void linkOrCopy(const fs::path& source, const fs::path& path) {
    if (::link(source.c_str(), path.c_str()) == 0) return;
    const int error = errno;
    if (error != EXDEV && error != EPERM && error != EMLINK && error != ENOTSUP)
        throw oravi::PlatformError(error, "link", path);
    std::error_code failure;
    if (!fs::copy_file(source, path, fs::copy_options::none, failure))
        throw oravi::PlatformError(failure.value(), "copy", path);
}

}  // namespace corvane
