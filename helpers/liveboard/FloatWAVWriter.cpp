/*
 * Writes a float WAV whose header is computed up front from the declared frame count, so no size
 * field is patched later and the file is whole once the last frame is appended. The descriptor is
 * the writer's state: open from construction until finish, -1 afterwards, which is how the
 * destructor tells a finished file from an abandoned one.
 */
#include "FloatWAVWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include "wav/WaveHeader.h"

namespace oravi::liveboard {

namespace {

// Samples go out byte for byte, so this builds only where memory order is the little-endian order
// WAV uses.
static_assert(std::endian::native == std::endian::little, "samples are written as they lie in memory");

}  // namespace

FloatWAVWriter::FloatWAVWriter(const std::filesystem::path& path, std::uint16_t channels,
                               std::uint32_t sampleRate, std::uint64_t frames)
    : path_(path), channels_(channels), frames_(frames) {
    if (channels == 0) throw std::runtime_error("A render needs at least one lane.");
    std::vector<std::uint8_t> header;
    try {
        // Format 3 is IEEE float, 32 bits per sample; a header that cannot hold the sizes is
        // reported as a size problem.
        header = waveHeader(3, channels, sampleRate, 32, static_cast<std::int64_t>(frames));
    } catch (const std::exception&) {
        throw std::runtime_error(
            "The render would not fit in one WAV file (4 GiB); render fewer frames or only --lanes foh.");
    }
    // O_EXCL fails if the path exists and O_NOFOLLOW refuses a symbolic link there, so no existing
    // file is ever written over.
    descriptor_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (descriptor_ < 0)
        throw std::system_error(errno, std::generic_category(), "Could not create \"" + path.string() + "\"");
    writeAll(header.data(), header.size());
}

// A descriptor still open here means finish was never reached, so the partial file is closed and
// unlinked.
FloatWAVWriter::~FloatWAVWriter() {
    if (descriptor_ < 0) return;
    ::close(descriptor_);
    ::unlink(path_.c_str());  // abandoned half way: the file is ours and incomplete
}

void FloatWAVWriter::append(const float* samples, std::uint64_t frames) {
    // Checked before writing: with 100 frames declared and 90 written, appending 20 throws and
    // writes nothing.
    if (written_ + frames > frames_) throw std::logic_error("more frames than the WAV header declares");
    writeAll(samples, static_cast<std::size_t>(frames * channels_ * sizeof(float)));
    written_ += frames;
}

void FloatWAVWriter::finish() {
    if (written_ != frames_) throw std::logic_error("fewer frames than the WAV header declares");
    // Cleared before close, so the destructor never closes or unlinks a finished file, even when
    // close fails.
    const int descriptor = std::exchange(descriptor_, -1);
    if (::close(descriptor) != 0) {
        const int error = errno;
        ::unlink(path_.c_str());
        throw std::system_error(error, std::generic_category(), "Could not write \"" + path_.string() + "\"");
    }
}

void FloatWAVWriter::writeAll(const void* bytes, std::size_t size) {
    const auto* next = static_cast<const std::uint8_t*>(bytes);
    while (size > 0) {
        // write may take only part of the buffer; the loop advances past what was taken and
        // retries after a signal interruption.
        const auto done = ::write(descriptor_, next, size);
        if (done < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(),
                                    "Could not write \"" + path_.string() + "\"");
        }
        next += done;
        size -= static_cast<std::size_t>(done);
    }
}

}  // namespace oravi::liveboard
