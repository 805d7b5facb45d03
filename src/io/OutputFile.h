// A new file being written: created exclusively, written with positioned writes through the
// replaceable system calls, and fingerprinted from the bytes as they are laid out, so nothing is
// read back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "base/Fingerprint.h"
#include "io/VolumeFlush.h"

namespace oravi {

class OutputFile {
public:
    // Creates the file; fails with the platform's error when anything exists at `url`.
    explicit OutputFile(std::filesystem::path url, FileFlush flush = FileFlush::eachFile);
    ~OutputFile();  // closes without reporting, for failure paths
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&&) = delete;

    // Extends the file to `size` bytes; the new bytes read as zeros and cost no writing.
    void extend(std::uint64_t size);
    // Writes `size` bytes at `offset`, retrying short writes and EINTR.
    void write(const void* bytes, std::size_t size, std::uint64_t offset);

    // Feeds the fingerprint with the file's content in order: bytes written, or a run of zeros
    // that the file holds (from `extend`). The caller presents the whole file, front to back.
    void hash(const void* bytes, std::size_t size) { sha_.update(bytes, size); }
    void hashZeros(std::uint64_t count);

    // Flushes (unless a VolumeFlush does) and closes the file (a failure is the platform's error) and
    // returns its fingerprint.
    std::string finish();

    const std::filesystem::path& url() const { return url_; }

private:
    std::filesystem::path url_;
    int descriptor_ = -1;
    FileFlush flush_;
    StreamingSHA256 sha_;
    static constexpr std::uint64_t writebackPiece = 8 << 20;
    std::uint64_t unsubmitted_ = 0;  // bytes written since the disk was last asked to write them
};

// Flushes a folder's entries (new files, links, renames) to the disk.
void flushFolder(const std::filesystem::path& folder);

// Copies a regular file into a new file, streamed, and returns the copy's fingerprint.
std::string copyToNewFile(const std::filesystem::path& from, const std::filesystem::path& to);

// Writes a whole new file and returns its fingerprint.
std::string writeNewFile(const std::filesystem::path& url, const void* bytes, std::size_t size,
                         FileFlush flush = FileFlush::eachFile);

}  // namespace oravi
