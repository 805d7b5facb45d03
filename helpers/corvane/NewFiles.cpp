/*
 * Creates files that must not exist yet: every open uses O_CREAT with O_EXCL, so an existing path
 * makes the open fail instead of being truncated. writeNewFile writes a buffer through writeAll.
 * copyNewFile tries a copy-on-write clone, then copy_file_range, then a plain read and write loop,
 * falling back only when the earlier step cannot serve these two files. Each failure is reported
 * through throwPlatformError with a verb and the path concerned.
 */
#include "NewFiles.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "base/FileHandle.h"
#include "base/PlatformError.h"

namespace corvane {

namespace fs = std::filesystem;

namespace {

// A write may take fewer bytes than asked, so the loop drops what was written and sends the rest;
// EINTR repeats the same call, and any other error is thrown naming `path`.
void writeAll(int descriptor, std::string_view bytes, const fs::path& path) {
    while (!bytes.empty()) {
        const auto wrote = ::write(descriptor, bytes.data(), bytes.size());
        if (wrote < 0) {
            if (errno == EINTR) continue;
            oravi::throwPlatformError("write", path);
        }
        bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
}

}  // namespace

void writeNewFile(const fs::path& path, std::string_view bytes) {
    // The mode 0644 is further reduced by the process umask; the handle closes the descriptor when
    // it goes out of scope.
    oravi::FileHandle file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (!file) oravi::throwPlatformError("create", path);
    writeAll(file.get(), bytes, path);
}

namespace {

// Copies from the current offsets to the end through a buffer.
void readAndWrite(int from, int to, const fs::path& source, const fs::path& path) {
    // A 1 MiB buffer (1 << 20 bytes), allocated once for the whole copy.
    std::vector<char> buffer(1 << 20);
    while (true) {
        const auto got = ::read(from, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            oravi::throwPlatformError("read", source);
        }
        // read returns 0 only at end of file, which ends the copy.
        if (got == 0) return;
        writeAll(to, std::string_view(buffer.data(), static_cast<std::size_t>(got)), path);
    }
}

// Copies through the kernel until the end of the source; false when the kernel cannot copy between
// these two files, and nothing was copied yet, so the caller reads and writes instead.
bool kernelCopy(int from, int to, const fs::path& path) {
    bool copied = false;
    while (true) {
        // Null offsets make copy_file_range use and advance both descriptors' own file offsets;
        // each call asks for up to 1 GiB and returns how much it moved.
        const auto got = ::copy_file_range(from, nullptr, to, nullptr, std::size_t{1} << 30, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            // Once bytes have been copied, these errors are no longer read as an unsupported pair
            // of files and are thrown like any other.
            if (!copied && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL))
                return false;
            oravi::throwPlatformError("copy into", path);
        }
        if (got == 0) return true;
        copied = true;
    }
}

}  // namespace

void copyNewFile(const fs::path& source, const fs::path& path) {
    oravi::FileHandle from(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (!from) oravi::throwPlatformError("open", source);
    oravi::FileHandle to(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (!to) oravi::throwPlatformError("create", path);
    // FICLONE gives the new file the source's blocks copy-on-write, so edits to either file stay
    // separate; if the clone fails for any reason, the copying paths run instead.
    if (::ioctl(to.get(), FICLONE, from.get()) == 0) return;
    // When kernelCopy returns false nothing has moved, so both offsets are still 0 and
    // readAndWrite starts from the beginning.
    if (!kernelCopy(from.get(), to.get(), path)) readAndWrite(from.get(), to.get(), source, path);
}

}  // namespace corvane
