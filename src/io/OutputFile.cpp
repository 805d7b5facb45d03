/*
 * Writes new files exclusively through the writeCalls() layer, hashing content only as the caller
 * presents it. OutputFile holds the descriptor, the running SHA-256 and a count of bytes not yet
 * handed to write-back; finish flushes when asked, closes and returns the digest, after which the
 * destructor does nothing. writeNewFile and copyToNewFile pair each write with its hash call, and
 * flushFolder makes a folder's entries durable.
 */
#include "io/OutputFile.h"

#include <fcntl.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "base/GuardedFiles.h"
#include "base/PlatformError.h"
#include "io/WriteCalls.h"

namespace oravi {

OutputFile::OutputFile(std::filesystem::path url, FileFlush flush) : url_(std::move(url)), flush_(flush) {
    // O_EXCL with O_NOFOLLOW refuses an existing file or a symbolic link at the path, so nothing
    // present is overwritten.
    descriptor_ = writeCalls().open(url_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (descriptor_ < 0) throwPlatformError("create", url_);
}

// The moved-from object gets -1, so its destructor closes nothing.
OutputFile::OutputFile(OutputFile&& other) noexcept
    : url_(std::move(other.url_)),
      descriptor_(std::exchange(other.descriptor_, -1)),
      flush_(other.flush_),
      sha_(std::move(other.sha_)),
      unsubmitted_(other.unsubmitted_) {}

OutputFile::~OutputFile() {
    if (descriptor_ >= 0) writeCalls().close(descriptor_);
}

void OutputFile::extend(std::uint64_t size) {
    // Zeros added this way still have to be passed to hashZeros, as the hash sees only what it is
    // given.
    if (writeCalls().ftruncate(descriptor_, static_cast<off_t>(size)) != 0)
        throwPlatformError("extend", url_);
}

void OutputFile::write(const void* bytes, std::size_t size, std::uint64_t offset) {
    const auto* next = static_cast<const std::uint8_t*>(bytes);
    while (size > 0) {
        const auto wrote = writeCalls().pwrite(descriptor_, next, size, static_cast<off_t>(offset));
        if (wrote < 0) {
            if (errno == EINTR) continue;
            throwPlatformError("write", url_);
        }
        // A write that accepts nothing would loop forever, so it is treated as a full disk.
        if (wrote == 0) throw PlatformError(ENOSPC, "write", url_);
        next += wrote;
        size -= static_cast<std::size_t>(wrote);
        offset += static_cast<std::uint64_t>(wrote);
        unsubmitted_ += static_cast<std::uint64_t>(wrote);
    }
    // Start the disk writing the file's data now, in the background, so the flush in finish()
    // finds little left to wait for. Only advice: a failure shows up at that flush.
    if (unsubmitted_ >= writebackPiece) {
        ::sync_file_range(descriptor_, 0, 0, SYNC_FILE_RANGE_WRITE);
        // The count resets only here, so writing a 20 MiB file in 1 MiB calls starts write-back
        // twice, at 8 and 16 MiB.
        unsubmitted_ = 0;
    }
}

void OutputFile::hashZeros(std::uint64_t count) {
    // Hashed in 1 MiB pieces from one shared block of zeros, so no buffer the size of the run is
    // needed.
    static const std::vector<std::uint8_t> zeros(1 << 20, 0);
    while (count > 0) {
        const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(count, zeros.size()));
        sha_.update(zeros.data(), piece);
        count -= piece;
    }
}

std::string OutputFile::finish() {
    // Flushed before the package is renamed into place, so a package that exists after a power
    // loss holds every byte its manifest promises.
    if (flush_ == FileFlush::eachFile && writeCalls().fsync(descriptor_) != 0)
        throwPlatformError("flush", url_);
    const int descriptor = descriptor_;
    // The descriptor is cleared before close, so the destructor does not close it again after a
    // failing close.
    descriptor_ = -1;
    if (writeCalls().close(descriptor) != 0) throwPlatformError("close", url_);
    return sha_.hexDigest();
}

void flushFolder(const std::filesystem::path& folder) {
    const int descriptor = writeCalls().open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (descriptor < 0) throwPlatformError("open", folder);
    const bool flushed = writeCalls().fsync(descriptor) == 0;
    // errno is saved before close, which may overwrite it.
    const int error = errno;
    writeCalls().close(descriptor);
    if (!flushed) throw PlatformError(error, "flush", folder);
}

std::string writeNewFile(const std::filesystem::path& url, const void* bytes, std::size_t size,
                         FileFlush flush) {
    OutputFile file(url, flush);
    file.write(bytes, size, 0);
    // The whole file is written at offset 0 and then hashed in one piece.
    file.hash(bytes, size);
    return file.finish();
}

std::string copyToNewFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    const auto source = openRegular(from);
    // The copy uses the default eachFile flush.
    OutputFile file(to);
    std::vector<std::uint8_t> buffer(1 << 20);
    std::uint64_t offset = 0;
    while (true) {
        const auto got =
            readFully(source.get(), buffer.data(), buffer.size(), static_cast<std::int64_t>(offset), from);
        if (got == 0) break;
        file.write(buffer.data(), got, offset);
        file.hash(buffer.data(), got);
        offset += got;
        // A short read ends the loop without one more read; a file whose size is a multiple of 1
        // MiB ends on a read returning 0.
        if (got < buffer.size()) break;
    }
    return file.finish();
}

}  // namespace oravi
