#include "io/BlockOutput.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "base/PlatformError.h"
#include "io/WriteCalls.h"

namespace oravi {

namespace {

// Direct writes must start and end on the device's logical blocks; 4096 covers every common device.
constexpr std::size_t alignment = 4096;
constexpr std::uint64_t writebackPiece = 8 << 20;

// Blocks are kept per thread once used: a fresh megabyte would cost a page fault for every 4 KiB
// the first read into it touches, in every file. A thread may hold several outputs at once, so
// each takes a block of its own from the pool and gives it back when it is done.
struct SpareBlocks {
    std::vector<std::uint8_t*> blocks;
    ~SpareBlocks() {
        for (auto* block : blocks) std::free(block);
    }
};
thread_local SpareBlocks spare;

std::uint8_t* takeBlock() {
    if (!spare.blocks.empty()) {
        auto* block = spare.blocks.back();
        spare.blocks.pop_back();
        return block;
    }
    void* memory = nullptr;
    if (::posix_memalign(&memory, alignment, BlockOutput::blockBytes) != 0) throw std::bad_alloc();
    return static_cast<std::uint8_t*>(memory);
}

void giveBack(std::uint8_t* block) {
    try {
        spare.blocks.push_back(block);
    } catch (...) {
        std::free(block);
    }
}

}  // namespace

BlockOutput::BlockOutput(std::filesystem::path url, std::uint64_t totalBytes, FileFlush flush)
    : url_(std::move(url)), totalBytes_(totalBytes), flush_(flush), block_(takeBlock(), &giveBack) {
    descriptor_ = writeCalls().open(url_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (descriptor_ < 0) throwPlatformError("create", url_);
    if (writeCalls().ftruncate(descriptor_, static_cast<off_t>(totalBytes_)) != 0) {
        const PlatformError failure(errno, "extend", url_);
        writeCalls().close(std::exchange(descriptor_, -1));  // no destructor runs for a failed constructor
        throw failure;
    }
    // Switched on after creating, so a file system without direct writes still gets its file.
    direct_ = writeCalls().setDirect(descriptor_, true) == 0;
}

BlockOutput::~BlockOutput() {
    if (descriptor_ >= 0) writeCalls().close(descriptor_);
}

std::span<std::uint8_t> BlockOutput::next(std::size_t wanted) {
    if (filled_ == blockBytes) writeBlock();
    const auto left = std::min<std::uint64_t>(blockBytes - filled_, totalBytes_ - (blockStart_ + filled_));
    return {block_.get() + filled_, static_cast<std::size_t>(std::min<std::uint64_t>(wanted, left))};
}

std::span<std::uint8_t> BlockOutput::room(std::size_t wanted) {
    const auto space = next(wanted);
    // Zeros given before the first data of a block are put in memory only now that it will be written.
    if (!blockHasData_ && filled_ > 0) std::memset(block_.get(), 0, filled_);
    return space;
}

void BlockOutput::commit(std::size_t count) {
    sha_.update(block_.get() + filled_, count);
    filled_ += count;
    blockHasData_ = blockHasData_ || count > 0;
}

void BlockOutput::append(const void* bytes, std::size_t size) {
    const auto* next = static_cast<const std::uint8_t*>(bytes);
    while (size > 0) {
        const auto space = room(size);
        if (space.empty()) throw std::logic_error("BlockOutput: more bytes than the file holds");
        std::memcpy(space.data(), next, space.size());
        commit(space.size());
        next += space.size();
        size -= space.size();
    }
}

void BlockOutput::zeros(std::uint64_t count) {
    static const std::vector<std::uint8_t> zeroBlock(blockBytes, 0);
    while (count > 0) {
        const auto space = next(static_cast<std::size_t>(std::min<std::uint64_t>(count, blockBytes)));
        if (space.empty()) throw std::logic_error("BlockOutput: more bytes than the file holds");
        // The block is reused, so zeros after data must be put in memory; a block of nothing but
        // zeros is never written and costs only its hashing.
        if (blockHasData_) std::memset(space.data(), 0, space.size());
        sha_.update(zeroBlock.data(), space.size());
        filled_ += space.size();
        count -= space.size();
    }
}

void BlockOutput::writeBlock() {
    if (blockHasData_) {
        // Only the file's last block can end off the alignment: its aligned part goes directly, the
        // few bytes after it through the cache, so nothing is ever written past the file's end.
        const auto aligned = direct_ ? filled_ / alignment * alignment : filled_;
        write(block_.get(), aligned, blockStart_);
        if (aligned < filled_) {
            if (direct_) {
                if (writeCalls().setDirect(descriptor_, false) != 0) throwPlatformError("write", url_);
                direct_ = false;
            }
            write(block_.get() + aligned, filled_ - aligned, blockStart_ + aligned);
        }
    }
    blockStart_ += filled_;
    filled_ = 0;
    blockHasData_ = false;
}

void BlockOutput::write(const std::uint8_t* bytes, std::size_t size, std::uint64_t offset) {
    while (size > 0) {
        const auto wrote = writeCalls().pwrite(descriptor_, bytes, size, static_cast<off_t>(offset));
        if (wrote < 0) {
            if (errno == EINTR) continue;
            // A file system may accept the flag and refuse the writes; the cache takes them instead.
            if (errno == EINVAL && direct_ && writeCalls().setDirect(descriptor_, false) == 0) {
                direct_ = false;
                continue;
            }
            throwPlatformError("write", url_);
        }
        if (wrote == 0) throw PlatformError(ENOSPC, "write", url_);
        bytes += wrote;
        size -= static_cast<std::size_t>(wrote);
        offset += static_cast<std::uint64_t>(wrote);
        unsubmitted_ += static_cast<std::uint64_t>(wrote);
    }
    // Through the cache: start the disk writing now, so the flush in finish() finds little left.
    // Only advice: a failure shows up at that flush.
    if (!direct_ && unsubmitted_ >= writebackPiece) {
        ::sync_file_range(descriptor_, 0, 0, SYNC_FILE_RANGE_WRITE);
        unsubmitted_ = 0;
    }
}

std::string BlockOutput::finish() {
    if (blockStart_ + filled_ != totalBytes_)
        throw std::logic_error("BlockOutput: the file was not given in full");
    writeBlock();
    // Flushed before the package is renamed into place, so a package that exists after a power
    // loss holds every byte its manifest promises.
    // A large file is flushed here even when its folder's file system is flushed later: its writer
    // waits for the disk while the other writers keep it busy, and the one flush at the end is left
    // with the small files only.
    const bool flushHere = flush_ == FileFlush::eachFile || totalBytes_ >= writebackPiece;
    if (flushHere && writeCalls().fsync(descriptor_) != 0) throwPlatformError("flush", url_);
    const int descriptor = descriptor_;
    descriptor_ = -1;
    if (writeCalls().close(descriptor) != 0) throwPlatformError("close", url_);
    return sha_.hexDigest();
}

}  // namespace oravi
