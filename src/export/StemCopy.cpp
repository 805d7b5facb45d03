/*
 * Copies a stem's audio payload into its output file while the source is being read for hashing.
 * The Reader passes every block it reads to feed. feed keeps only the bytes inside the payload,
 * copies them into pooled buffers from CopyBlocks and queues them. A writer thread started by the
 * constructor appends the queued pieces in order and finishes the output only if every payload
 * byte arrived. result joins that thread and keeps the file only when the inspected stem still
 * matches what was copied; otherwise the file is removed unless it existed before the copy.
 */
#include "export/StemCopy.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "base/FileIdentity.h"
#include "export/WaveWriter.h"

namespace oravi::Velmora {

std::vector<std::uint8_t> CopyBlocks::take() {
    std::unique_lock guard(lock_);
    // Waits until a buffer comes back or more may still be allocated; left_ counts the allocations
    // still allowed.
    returned_.wait(guard, [this] { return !free_.empty() || left_ > 0; });
    if (!free_.empty()) {
        auto block = std::move(free_.back());
        free_.pop_back();
        return block;
    }
    // Claimed before allocating so the lock can be dropped during allocation; the claim is
    // returned if allocation throws.
    --left_;
    guard.unlock();
    try {
        return std::vector<std::uint8_t>(blockBytes);
    } catch (...) {
        const std::lock_guard again(lock_);
        ++left_;
        throw;
    }
}

void CopyBlocks::giveBack(std::vector<std::uint8_t> block) {
    {
        const std::lock_guard guard(lock_);
        free_.push_back(std::move(block));
    }
    returned_.notify_one();
}

class StemCopy::Reader : public StemReadAlong {
public:
    explicit Reader(StemCopy& copy) : copy_(copy) {}
    // Destroying the reader closes the copy, so the writer thread ends once reading ends.
    ~Reader() override { copy_.close(); }
    void block(std::uint64_t offset, const std::uint8_t* bytes, std::size_t size) override {
        copy_.feed(offset, bytes, size);
    }

private:
    StemCopy& copy_;
};

StemCopy::StemCopy(std::filesystem::path url, const Stem& placed, std::int64_t songFrames, CopyBlocks& blocks,
                   std::function<void()> ended)
    : url_(std::move(url)),
      placed_(placed),
      songFrames_(songFrames),
      blocks_(blocks),
      ended_(std::move(ended)),
      thread_([this] { write(); }) {}

StemCopy::~StemCopy() {
    close();
    if (thread_.joinable()) thread_.join();
    // If result was never taken, the partial output is removed.
    if (!taken_) removeFile();
}

std::unique_ptr<StemReadAlong> StemCopy::reader() { return std::make_unique<Reader>(*this); }

void StemCopy::feed(std::uint64_t offset, const std::uint8_t* bytes, std::size_t size) {
    // Only the audio is copied; the header and the source's other chunks are only hashed.
    const auto audioStart = placed_.dataOffset;
    const auto audioEnd = placed_.dataOffset + placed_.payloadBytes;
    // Example: with dataOffset 44 and payloadBytes 1000, a read at offset 0 of 512 bytes keeps
    // bytes 44 to 512, which is 468 bytes.
    const auto from = std::max(offset, audioStart);
    const auto to = std::min(offset + size, audioEnd);
    if (from >= to) return;
    const auto count = static_cast<std::size_t>(to - from);
    {
        const std::lock_guard guard(lock_);
        if (closed_) return;
        // Counted even after a write failure, but not after close, so read_ equals payloadBytes
        // only if the whole payload arrived before closing.
        read_ += count;
        if (failed_) return;
    }
    const auto* next = bytes + (from - offset);
    for (std::size_t done = 0; done < count;) {
        const auto size = std::min(count - done, CopyBlocks::blockBytes);
        Piece piece{blocks_.take(), size};
        std::memcpy(piece.block.data(), next + done, size);
        done += size;
        {
            const std::lock_guard guard(lock_);
            if (!closed_) {
                pieces_.push_back(std::move(piece));
                // An emptied buffer marks the piece as handed to the queue; after close it still
                // holds data, goes back to the pool, and feeding stops.
                piece.block.clear();
            }
        }
        if (!piece.block.empty()) return blocks_.giveBack(std::move(piece.block));
        changed_.notify_one();
    }
}

void StemCopy::close() {
    {
        const std::lock_guard guard(lock_);
        closed_ = true;
    }
    changed_.notify_one();
}

void StemCopy::write() {
    std::optional<StemOutput> output;
    try {
        // Remembered so that removeFile never deletes a file that was already there before the
        // copy.
        existedBefore_ = identityAt(url_).has_value();
        output = openStemOutput(placed_, url_, songFrames_, FileFlush::byVolume);
    } catch (...) {
        const std::lock_guard guard(lock_);
        failure_ = std::current_exception();
        failed_ = true;
    }
    while (true) {
        Piece piece;
        {
            std::unique_lock guard(lock_);
            changed_.wait(guard, [this] { return closed_ || !pieces_.empty(); });
            // Leaves only once the copy is closed and the queue is drained, so every queued piece
            // is written or discarded and its buffer returned.
            if (pieces_.empty()) break;
            piece = std::move(pieces_.front());
            pieces_.pop_front();
        }
        try {
            // After a failure, pieces are still drained and their buffers returned, so feed never
            // waits forever on the pool.
            if (output && !failed_) output->file->append(piece.block.data(), piece.size);
        } catch (...) {
            const std::lock_guard guard(lock_);
            failure_ = std::current_exception();
            failed_ = true;
        }
        blocks_.giveBack(std::move(piece.block));
    }
    // Finished only with every byte of the audio given; an incomplete copy is closed as it is.
    const bool complete = [this] {
        const std::lock_guard guard(lock_);
        return read_ == placed_.payloadBytes;
    }();
    try {
        if (output && !failed_ && complete) fingerprint_ = finishStemOutput(*output, placed_);
    } catch (...) {
        failure_ = std::current_exception();
    }
    output.reset();
    // Runs on the writer thread after the output has been closed.
    if (ended_) ended_();
}

bool StemCopy::standsFor(const Stem& inspected, std::int64_t songFrames) const {
    if (!inspected.problems.empty() || !inspected.sha256 || !inspected.fingerprinted) return false;
    // Read after the writer thread has been joined in result.
    if (read_ != placed_.payloadBytes || songFrames != songFrames_) return false;
    if (inspected.startFrame != placed_.startFrame || inspected.dataOffset != placed_.dataOffset ||
        inspected.payloadBytes != placed_.payloadBytes || inspected.channels != placed_.channels ||
        inspected.sampleRate != placed_.sampleRate || inspected.bitDepth != placed_.bitDepth ||
        inspected.audioFormat != placed_.audioFormat || inspected.source != placed_.source)
        return false;
    // Nothing written to the source since before it was read: its state now is the one it held
    // still in while being hashed, and the name still leads to it.
    const auto now = identityAt(inspected.source);
    // The source's identity now must equal the one recorded when it was fingerprinted during
    // inspection.
    return now && *now == *inspected.fingerprinted;
}

std::optional<std::string> StemCopy::result(const Stem& inspected, std::int64_t songFrames) {
    close();
    if (thread_.joinable()) thread_.join();
    taken_ = true;
    // A mismatch discards the copy and returns nothing, even when a write failure is stored.
    if (!standsFor(inspected, songFrames)) {
        removeFile();
        return std::nullopt;
    }
    if (failure_) std::rethrow_exception(failure_);
    if (!fingerprint_) removeFile();
    return fingerprint_;
}

void StemCopy::removeFile() noexcept {
    // A file that existed before the copy is left in place.
    if (existedBefore_) return;
    std::error_code ignored;
    std::filesystem::remove(url_, ignored);
}

}  // namespace oravi::Velmora
