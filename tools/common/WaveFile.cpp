/*
 * Builds WAV headers and streams sample bytes to disk for the tools. `waveHeader` checks the
 * format, fills an optional bext chunk with a small zero-filled writer, and hands both to the
 * shared header builder. A `WaveFile` writes that header when it is built, accepts raw bytes or
 * float samples until exactly the announced count has arrived, then `finish()` pads and closes.
 * `writeWave` wraps the whole sequence for in-memory channels.
 */
#include "common/WaveFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

#include "wav/WaveHeader.h"

namespace oravi::tools {

namespace {

// Offsets 338 and 346 count from the start of the bext body, not from the start of the chunk.
constexpr std::size_t bextBodyBytes = 602;  // version 1 fixed fields, no coding history
constexpr std::size_t bextTimeReferenceAt = 338;
constexpr std::size_t bextVersionAt = 346;

// Fills a header of known size front to back. (Appending byte by byte to a vector trips a false
// -Wstringop-overflow in GCC 12.)
class HeaderWriter {
public:
    // The buffer starts zero-filled, so any bytes that no text reaches stay zero.
    explicit HeaderWriter(std::size_t size) : bytes_(size, 0) {}
    void tag(const char (&text)[5]) {
        std::memcpy(&bytes_[at_], text, 4);
        at_ += 4;
    }
    void u32(std::uint32_t value) { le(value, 4); }
    // Returns a pointer to reserved bytes for the caller to fill in place; the buffer is never
    // resized, so the pointer stays valid.
    std::uint8_t* skip(std::size_t count) {
        auto* start = &bytes_[at_];
        at_ += count;
        return start;
    }
    // Moves the bytes out; the writer is empty afterwards.
    std::vector<std::uint8_t> done() { return std::move(bytes_); }

private:
    // Little-endian, low byte first: 602 (0x25A) is written as 5A 02 00 00.
    void le(std::uint64_t value, int width) {
        for (int byte = 0; byte < width; ++byte)
            bytes_[at_++] = static_cast<std::uint8_t>(value >> (8 * byte));
    }
    std::vector<std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

// Text longer than the field is cut at `width`, with no terminator; shorter text leaves the zero
// bytes after it.
void putText(std::uint8_t* field, std::size_t width, const std::string& text) {
    std::memcpy(field, text.data(), std::min(width, text.size()));
}

// For example, 2 channels at 24 bits give 6 bytes per frame, so 48000 frames are 288000 bytes.
std::uint64_t dataBytes(const WaveFormat& format, std::uint64_t frames) {
    return frames * static_cast<std::uint64_t>(format.bytesPerFrame());
}

}  // namespace

std::vector<std::uint8_t> waveHeader(const WaveFormat& format, std::uint64_t frames,
                                     std::optional<std::uint64_t> timeReference) {
    if (format.channels < 1 ||
        (format.bitsPerSample != 16 && format.bitsPerSample != 24 && format.bitsPerSample != 32))
        throw std::invalid_argument("unsupported WAV format");
    std::vector<std::uint8_t> bext;
    if (timeReference) {
        HeaderWriter out(8 + bextBodyBytes);
        out.tag("bext");
        out.u32(bextBodyBytes);
        auto* body = out.skip(bextBodyBytes);
        putText(body, 256, "Velmora demonstration stem");  // Description
        putText(body + 256, 32, "Velmora");                // Originator
        putText(body + 320, 10, "2024-05-01");             // OriginationDate
        putText(body + 330, 8, "20:00:00");                // OriginationTime
        // Writes the 64-bit time reference little-endian at its fixed body offset.
        for (int byte = 0; byte < 8; ++byte)
            body[bextTimeReferenceAt + byte] = static_cast<std::uint8_t>(*timeReference >> (8 * byte));
        body[bextVersionAt] = 1;
        bext = out.done();
    }
    // Anything the shared builder throws is reported as the single size error.
    try {
        return oravi::waveHeader(1, format.channels, format.sampleRate, format.bitsPerSample,
                                 static_cast<std::int64_t>(frames), bext);
    } catch (const std::exception&) {
        throw std::invalid_argument("WAV file larger than 4 GiB");
    }
}

WaveFile::WaveFile(const std::filesystem::path& path, const WaveFormat& format, std::uint64_t frames,
                   std::optional<std::uint64_t> timeReference)
    : path_(path), format_(format), expected_(dataBytes(format, frames)) {
    const auto header = waveHeader(format, frames, timeReference);
    // O_TRUNC replaces an existing file; the header is written before any samples.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "Could not create " + path.string());
    writeAll(header.data(), header.size());
}

WaveFile::~WaveFile() {
    if (fd_ >= 0) ::close(fd_);
}

void WaveFile::writeAll(const std::uint8_t* bytes, std::size_t size) {
    // `write` may accept only part of the buffer or be interrupted; the loop retries EINTR and
    // continues after partial writes.
    while (size > 0) {
        const auto n = ::write(fd_, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
            throw std::system_error(errno, std::generic_category(), "Could not write " + path_.string());
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
}

void WaveFile::append(const std::uint8_t* bytes, std::size_t size) {
    // Checked before writing, so bytes beyond the announced count never reach the file.
    if (written_ + size > expected_) throw std::logic_error(path_.string() + ": more audio than announced");
    writeAll(bytes, size);
    written_ += size;
}

void WaveFile::appendSamples(const float* interleaved, std::size_t samples) {
    const auto width = static_cast<std::size_t>(format_.bitsPerSample / 8);
    // The largest positive sample: 32767 at 16 bits, 8388607 at 24. At 16 bits, 0.5 becomes
    // `lrint(16383.5)` = 16384 and -1.0 becomes -32767.
    const double full = std::ldexp(1.0, format_.bitsPerSample - 1) - 1.0;
    scratch_.resize(samples * width);
    auto* out = scratch_.data();
    for (std::size_t i = 0; i < samples; ++i) {
        const double clipped = std::clamp(static_cast<double>(interleaved[i]), -1.0, 1.0);
        const auto value = static_cast<std::int32_t>(std::lrint(clipped * full));
        // Takes the low `width` bytes of the two's-complement value, little-endian; a 24-bit
        // sample keeps three of the int32's four bytes.
        for (std::size_t byte = 0; byte < width; ++byte)
            *out++ = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * byte));
    }
    append(scratch_.data(), scratch_.size());
}

void WaveFile::finish() {
    if (written_ != expected_) throw std::logic_error(path_.string() + ": less audio than announced");
    // RIFF chunks have even sizes; mono 24-bit audio with an odd frame count has an odd byte count
    // and needs one pad byte.
    if (expected_ & 1) {
        const std::uint8_t pad = 0;
        writeAll(&pad, 1);
    }
    // `fd_` is cleared before closing, so the destructor cannot close the descriptor a second time
    // even when `close` fails.
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0)
        throw std::system_error(errno, std::generic_category(), "Could not close " + path_.string());
}

void writeWave(const std::filesystem::path& path, int bitsPerSample,
               const std::vector<std::vector<float>>& channels, int sampleRate,
               std::optional<std::uint64_t> timeReference) {
    // The frame count comes from the first channel; with no channels the format has zero channels
    // and `waveHeader` throws.
    const auto frames = channels.empty() ? 0 : channels.front().size();
    const WaveFormat format{static_cast<int>(channels.size()), sampleRate, bitsPerSample};
    WaveFile file(path, format, frames, timeReference);
    // Interleaving in blocks of 65536 frames keeps the temporary buffer bounded however long the
    // file is.
    constexpr std::size_t block = 65536;
    std::vector<float> interleaved;
    for (std::size_t start = 0; start < frames; start += block) {
        // The final block holds only the frames that are left.
        const auto count = std::min(block, frames - start);
        interleaved.resize(count * channels.size());
        for (std::size_t frame = 0; frame < count; ++frame)
            for (std::size_t channel = 0; channel < channels.size(); ++channel)
                interleaved[frame * channels.size() + channel] = channels[channel][start + frame];
        file.appendSamples(interleaved.data(), interleaved.size());
    }
    file.finish();
}

}  // namespace oravi::tools
