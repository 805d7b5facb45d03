/*
 * Produces WAV file images as byte vectors: helpers make fmt, extensible fmt and bext chunk bodies
 * and interleaved sample data, and WAVBuilder appends chunks in call order to one buffer, then
 * build() puts the 12-byte RIFF header in front. Every multi-byte field goes through appendLE, so
 * sizes and samples are little-endian. wavFile chains the builder for an ordinary stem, and
 * write() puts an image on disk only where nothing exists yet.
 */
#include "support/WAVBuilder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <fstream>
#include <stdexcept>

namespace oravi::test {

namespace {

void appendText(Bytes& bytes, std::string_view text) { bytes.insert(bytes.end(), text.begin(), text.end()); }

// Writes the low `width` bytes, least significant first; width 3 of a negative sample keeps its
// two's complement bytes, so -1 becomes FF FF FF.
void appendLE(Bytes& bytes, std::uint64_t value, std::size_t width) {
    for (std::size_t index = 0; index < width; ++index)
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * index)));
}

// A full-scale integer for `bits`, rounded and clamped so +1.0 does not wrap to the negative end.
std::int64_t integerSample(double value, unsigned bits) {
    // scale is 2^(bits-1) - 1: 16 bits gives 32767, so +1.0 maps to 32767 and -1.0 to -32767.
    const double scale = std::ldexp(1.0, static_cast<int>(bits) - 1) - 1.0;
    return static_cast<std::int64_t>(std::lround(std::clamp(value, -1.0, 1.0) * scale));
}

// Different for every frame and channel, repeating only after a long stretch, inside [-1, 1].
double defaultSample(std::uint64_t frame, std::uint16_t channel) {
    // The remainder lies in 0..20000, so after subtracting 10000 and dividing, the value lies in
    // [-1, 1]; frame 0, channel 0 gives -1.0.
    return static_cast<double>(static_cast<std::int64_t>((frame * 7919 + channel * 104729) % 20001) - 10000) /
           10000.0;
}

bool isFloat(const WAVFormat& format) { return format.audioFormat == 3; }

}  // namespace

void appendLE16(Bytes& bytes, std::uint16_t value) { appendLE(bytes, value, 2); }
void appendLE32(Bytes& bytes, std::uint32_t value) { appendLE(bytes, value, 4); }
void appendLE64(Bytes& bytes, std::uint64_t value) { appendLE(bytes, value, 8); }

WAVFormat pcmFormat(std::uint16_t channels, std::uint32_t sampleRate, std::uint16_t bitsPerSample) {
    // Bytes per sample round up, so 24-bit stereo gives blockAlign 6 and a byteRate of 48000 * 6 =
    // 288000 at 48 kHz, and 12-bit samples take two bytes.
    const auto blockAlign = static_cast<std::uint16_t>(channels * ((bitsPerSample + 7) / 8));
    return WAVFormat{
        .audioFormat = 1,
        .channels = channels,
        .sampleRate = sampleRate,
        .byteRate = sampleRate * blockAlign,
        .blockAlign = blockAlign,
        .bitsPerSample = bitsPerSample,
    };
}

WAVFormat floatFormat(std::uint16_t channels, std::uint32_t sampleRate) {
    WAVFormat format = pcmFormat(channels, sampleRate, 32);
    format.audioFormat = 3;
    return format;
}

Bytes fmtBody(const WAVFormat& format) {
    Bytes body;
    appendLE16(body, format.audioFormat);
    appendLE16(body, format.channels);
    appendLE32(body, format.sampleRate);
    appendLE32(body, format.byteRate);
    appendLE16(body, format.blockAlign);
    appendLE16(body, format.bitsPerSample);
    return body;
}

Bytes extensibleFmtBody(const WAVFormat& format, std::uint16_t subFormatTag) {
    WAVFormat tagged = format;
    tagged.audioFormat = 0xFFFE;
    // The 16 bytes from fmtBody plus 2 + 2 + 4 + 2 + 14 extension bytes make the 40-byte body.
    Bytes body = fmtBody(tagged);
    appendLE16(body, 22);                                // extension size
    appendLE16(body, format.bitsPerSample);              // valid bits
    appendLE32(body, format.channels == 1 ? 0x4 : 0x3);  // channel mask: centre, or left and right
    appendLE16(body, subFormatTag);  // the sub-format GUID starts with the plain format tag
    const std::uint8_t guidTail[] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                     0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    body.insert(body.end(), std::begin(guidTail), std::end(guidTail));
    return body;
}

Bytes bextBody(std::uint64_t timeReference, std::size_t bodySize) {
    // The time reference occupies bytes 338 to 345; resize then pads with zeros up to bodySize or
    // cuts the body short, so a bodySize of 340 keeps only its first two bytes.
    Bytes body(338, 0);
    appendLE64(body, timeReference);
    body.resize(bodySize, 0);  // version, UMID, loudness and reserved fields stay zero
    return body;
}

Bytes sampleBytes(const WAVFormat& format, std::uint64_t frames, const SampleFunction& sample) {
    // A zero channel count is treated as one to avoid dividing by zero; the channel loop then
    // writes nothing and each frame becomes blockAlign zero bytes.
    const std::size_t channels = std::max<std::size_t>(format.channels, 1);
    const std::size_t width = format.blockAlign / channels;  // container bytes per sample
    Bytes bytes;
    bytes.reserve(static_cast<std::size_t>(frames) * format.blockAlign);
    for (std::uint64_t frame = 0; frame < frames; ++frame) {
        for (std::uint16_t channel = 0; channel < format.channels; ++channel) {
            const double value = sample ? sample(frame, channel) : defaultSample(frame, channel);
            // The container width picks double or float, so a float format with 8 bytes per
            // channel writes 64-bit doubles.
            if (isFloat(format) && width == 8) {
                appendLE64(bytes, std::bit_cast<std::uint64_t>(value));
            } else if (isFloat(format)) {
                appendLE32(bytes, std::bit_cast<std::uint32_t>(static_cast<float>(value)));
            } else if (width == 1) {
                // 8-bit WAV is unsigned with its midpoint at 128.
                bytes.push_back(static_cast<std::uint8_t>(integerSample(value, 8) + 128));
            } else {
                // Scaling uses bitsPerSample but storage uses the container width, so 20-bit
                // samples in 3-byte containers are scaled to at most 524287.
                appendLE(bytes, static_cast<std::uint64_t>(integerSample(value, format.bitsPerSample)),
                         width);
            }
        }
        // A block wider than its samples (odd layouts) is padded with zeros.
        bytes.resize(static_cast<std::size_t>(frame + 1) * format.blockAlign, 0);
    }
    return bytes;
}

WAVBuilder& WAVBuilder::riffID(std::string_view id) {
    riffID_ = id;
    return *this;
}

WAVBuilder& WAVBuilder::formType(std::string_view form) {
    formType_ = form;
    return *this;
}

WAVBuilder& WAVBuilder::riffSize(std::uint32_t size) {
    riffSize_ = size;
    return *this;
}

WAVBuilder& WAVBuilder::chunk(std::string_view id, std::span<const std::uint8_t> body, ChunkLayout layout) {
    appendText(chunks_, id);
    // The declared size defaults to the body length and never counts the pad byte; padding follows
    // the real body size, not a declared one.
    appendLE32(chunks_, layout.declaredSize.value_or(static_cast<std::uint32_t>(body.size())));
    chunks_.insert(chunks_.end(), body.begin(), body.end());
    if (body.size() % 2 == 1 && layout.padOddBody) chunks_.push_back(0);
    return *this;
}

WAVBuilder& WAVBuilder::chunkHeader(std::string_view id, std::uint32_t declaredSize) {
    appendText(chunks_, id);
    appendLE32(chunks_, declaredSize);
    return *this;
}

WAVBuilder& WAVBuilder::fmt(const WAVFormat& format) { return chunk("fmt ", fmtBody(format)); }

WAVBuilder& WAVBuilder::bext(std::uint64_t timeReference, std::size_t bodySize) {
    return chunk("bext", bextBody(timeReference, bodySize));
}

WAVBuilder& WAVBuilder::data(std::span<const std::uint8_t> body) { return chunk("data", body); }

WAVBuilder& WAVBuilder::data(const WAVFormat& format, std::uint64_t frames, const SampleFunction& sample) {
    return data(sampleBytes(format, frames, sample));
}

WAVBuilder& WAVBuilder::raw(std::span<const std::uint8_t> bytes) {
    chunks_.insert(chunks_.end(), bytes.begin(), bytes.end());
    return *this;
}

Bytes WAVBuilder::build() const {
    Bytes bytes;
    bytes.reserve(12 + chunks_.size());
    appendText(bytes, riffID_);
    // 4 + chunks_.size() covers the form type plus all chunks, the file length minus the 8 bytes
    // of RIFF ID and size: a lone fmt chunk of 24 bytes gives 28 in a 36-byte file.
    appendLE32(bytes, riffSize_.value_or(static_cast<std::uint32_t>(4 + chunks_.size())));
    appendText(bytes, formType_);
    bytes.insert(bytes.end(), chunks_.begin(), chunks_.end());
    return bytes;
}

void WAVBuilder::write(const std::filesystem::path& path) const {
    // symlink_status reports a dangling symlink as existing too, so write() refuses it instead of
    // following it.
    if (std::filesystem::exists(std::filesystem::symlink_status(path))) {
        throw std::runtime_error("WAVBuilder: " + path.string() + " already exists");
    }
    const Bytes bytes = build();
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // flush pushes buffered bytes out before the check, so a failed open or write shows up here
    // instead of being lost when the stream closes.
    if (!out.flush()) throw std::runtime_error("WAVBuilder: could not write " + path.string());
}

Bytes wavFile(const WAVFormat& format, std::uint64_t frames, std::optional<std::uint64_t> timeReference,
              const SampleFunction& sample) {
    WAVBuilder builder;
    builder.fmt(format);
    if (timeReference) builder.bext(*timeReference);
    return builder.data(format, frames, sample).build();
}

}  // namespace oravi::test
