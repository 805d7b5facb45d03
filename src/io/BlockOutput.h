// A new file written once, front to back, in aligned blocks that go to the disk directly (O_DIRECT)
// where the file system allows it: the bytes are not copied into the page cache, and no cached
// pages are left to write back and evict. Where direct writes are refused the same blocks are
// written through the cache. Blocks holding only zeros are never written: the file is extended to
// its full size first, and what was not written reads as zeros. The content is fingerprinted as it
// is laid out, so nothing is read back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "base/Fingerprint.h"
#include "io/VolumeFlush.h"

namespace oravi {

class BlockOutput {
public:
    // Creates the file at its full size; fails with the platform's error when anything exists at `url`.
    BlockOutput(std::filesystem::path url, std::uint64_t totalBytes, FileFlush flush = FileFlush::eachFile);
    ~BlockOutput();  // closes without reporting, for failure paths
    BlockOutput(const BlockOutput&) = delete;
    BlockOutput& operator=(const BlockOutput&) = delete;

    // Space for the file's next bytes, at most `wanted` and at least one byte long while the file is
    // not full; the caller fills a part of it and then calls commit with that part's length.
    std::span<std::uint8_t> room(std::size_t wanted);
    void commit(std::size_t count);
    // The file's next bytes, copied in.
    void append(const void* bytes, std::size_t size);
    // The file's next `count` bytes are zeros.
    void zeros(std::uint64_t count);

    // Writes what is left, flushes (unless a VolumeFlush does) and closes the file (failures are the
    // platform's errors), and returns its fingerprint. Every byte up to the full size must have been given.
    std::string finish();

    // Whether blocks go to the disk directly (false after the file system refused).
    bool direct() const { return direct_; }

    static constexpr std::size_t blockBytes = 1 << 20;

private:
    std::span<std::uint8_t> next(std::size_t wanted);
    void writeBlock();
    void write(const std::uint8_t* bytes, std::size_t size, std::uint64_t offset);

    std::filesystem::path url_;
    int descriptor_ = -1;
    std::uint64_t totalBytes_ = 0;
    bool direct_ = false;
    FileFlush flush_;
    std::unique_ptr<std::uint8_t, void (*)(std::uint8_t*)> block_;
    std::uint64_t blockStart_ = 0;  // file offset of the block's first byte
    std::size_t filled_ = 0;        // bytes of the block given so far
    bool blockHasData_ = false;     // anything but zeros given in this block
    StreamingSHA256 sha_;
    std::uint64_t unsubmitted_ = 0;  // buffered bytes written since the disk was last asked to write
};

}  // namespace oravi
