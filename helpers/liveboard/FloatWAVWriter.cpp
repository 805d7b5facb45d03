#include "FloatWAVWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

namespace oravi::liveboard {

namespace {

static_assert(std::endian::native == std::endian::little, "samples are written as they lie in memory");

// RIFF header, an 18-byte fmt chunk (format 3 carries cbSize), fact, then the data chunk header.
constexpr std::uint64_t headerBytes = 12 + 8 + 18 + 8 + 4 + 8;

void put16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void putID(std::vector<std::uint8_t>& out, const char (&id)[5]) { out.insert(out.end(), id, id + 4); }

}  // namespace

FloatWAVWriter::FloatWAVWriter(const std::filesystem::path& path, std::uint16_t channels,
                               std::uint32_t sampleRate, std::uint64_t frames)
    : path_(path), channels_(channels), frames_(frames) {
    const std::uint64_t blockAlign = 4ull * channels;
    const std::uint64_t dataBytes = frames * blockAlign;
    if (channels == 0 || blockAlign > 0xFFFF || dataBytes + headerBytes - 8 > 0xFFFFFFFFull)
        throw std::runtime_error(
            "The render would not fit in one WAV file (4 GiB); render fewer frames or only --lanes foh.");

    std::vector<std::uint8_t> header;
    putID(header, "RIFF");
    put32(header, static_cast<std::uint32_t>(headerBytes - 8 + dataBytes));
    putID(header, "WAVE");
    putID(header, "fmt ");
    put32(header, 18);
    put16(header, 3);
    put16(header, channels);
    put32(header, sampleRate);
    put32(header, static_cast<std::uint32_t>(sampleRate * blockAlign));
    put16(header, static_cast<std::uint16_t>(blockAlign));
    put16(header, 32);
    put16(header, 0);
    putID(header, "fact");
    put32(header, 4);
    put32(header, static_cast<std::uint32_t>(frames));
    putID(header, "data");
    put32(header, static_cast<std::uint32_t>(dataBytes));

    descriptor_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (descriptor_ < 0)
        throw std::system_error(errno, std::generic_category(), "Could not create \"" + path.string() + "\"");
    writeAll(header.data(), header.size());
}

FloatWAVWriter::~FloatWAVWriter() {
    if (descriptor_ < 0) return;
    ::close(descriptor_);
    ::unlink(path_.c_str());  // abandoned half way: the file is ours and incomplete
}

void FloatWAVWriter::append(const float* samples, std::uint64_t frames) {
    if (written_ + frames > frames_) throw std::logic_error("more frames than the WAV header declares");
    writeAll(samples, static_cast<std::size_t>(frames * channels_ * sizeof(float)));
    written_ += frames;
}

void FloatWAVWriter::finish() {
    if (written_ != frames_) throw std::logic_error("fewer frames than the WAV header declares");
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
