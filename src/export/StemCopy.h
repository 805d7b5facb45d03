// A stem's package file written from the bytes its inspection reads: the one read both fingerprints
// the stem and copies it, so the copy holds exactly the bytes the fingerprint covers and the source
// is read and hashed once. The file is written on a thread of the copy's own while the reading goes
// on; the bytes in between wait in blocks lent by a shared pool, which bounds how far the reading
// can run ahead of the disk.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "inspect/Stem.h"
#include "inspect/StemReadAlong.h"

namespace oravi::Velmora {

// Blocks of memory lent to copies while their bytes wait for the disk.
class CopyBlocks {
public:
    static constexpr std::size_t blockBytes = 1 << 20;
    explicit CopyBlocks(std::size_t count) : left_(count) {}

    // A free block; waits while all are lent.
    std::vector<std::uint8_t> take();
    void giveBack(std::vector<std::uint8_t> block);

private:
    std::mutex lock_;
    std::condition_variable returned_;
    std::vector<std::vector<std::uint8_t>> free_;
    std::size_t left_;  // blocks not made yet
};

class StemCopy {
public:
    // Starts writing the stem, as placed before its audio is read, into a new file at `url` of
    // `songFrames` frames; `ended` runs on the copy's thread when it is done with the file.
    StemCopy(std::filesystem::path url, const Stem& placed, std::int64_t songFrames, CopyBlocks& blocks,
             std::function<void()> ended);
    // Waits for the copy's thread; a file never taken as the stem's is removed.
    ~StemCopy();
    StemCopy(const StemCopy&) = delete;
    StemCopy& operator=(const StemCopy&) = delete;

    // The reading end, for the one read of the stem; dropping it ends the copy's input.
    std::unique_ptr<StemReadAlong> reader();

    // Waits for the copy, then returns the file's fingerprint when the copy stands for `inspected`
    // (the stem as its inspection ended, at `songFrames`): placed the same, every byte of its audio
    // read, and its source unchanged from before the read until now. A failure to write the file is
    // thrown then. When the copy does not stand for the stem its file is removed and nothing is
    // returned, so the stem can be written the usual way.
    std::optional<std::string> result(const Stem& inspected, std::int64_t songFrames);

private:
    class Reader;
    struct Piece {
        std::vector<std::uint8_t> block;
        std::size_t size = 0;
    };
    void feed(std::uint64_t offset, const std::uint8_t* bytes, std::size_t size);
    void close();
    void write();
    bool standsFor(const Stem& inspected, std::int64_t songFrames) const;
    void removeFile() noexcept;

    const std::filesystem::path url_;
    const Stem placed_;
    const std::int64_t songFrames_;
    CopyBlocks& blocks_;
    std::function<void()> ended_;

    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<Piece> pieces_;
    bool closed_ = false;        // the reading is over
    bool failed_ = false;        // writing failed; later bytes are only counted
    std::uint64_t read_ = 0;     // audio bytes the reading gave
    bool existedBefore_ = true;  // a file was at `url` before the copy made one
    std::exception_ptr failure_;
    std::optional<std::string> fingerprint_;
    bool taken_ = false;
    std::jthread thread_;  // last: started once everything above is in place
};

}  // namespace oravi::Velmora
