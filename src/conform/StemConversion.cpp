#include "conform/StemConversion.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "base/FileIdentity.h"
#include "base/GuardedFiles.h"
#include "base/Messages.h"
#include "base/PlatformError.h"
#include "base/Progress.h"
#include "io/BlockOutput.h"
#include "io/OutputFile.h"
#include "wav/WaveHeader.h"

namespace oravi {

namespace {

constexpr std::size_t blockFrames = 16384;  // frames read at a time: memory stays bounded
constexpr std::uint64_t bextTimeReferenceOffset = 338;

void put32(std::uint8_t* at, std::uint64_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::string changedMessage(const std::string& name) {
    return uiText("「" + name + "」在轉換時被修改，請確認後重試。",
                  "\"" + name + "\" changed while it was converted; check it and try again.");
}

// Fails when the source's state moved while it was read (content written, another file at the name).
void requireUnchanged(const FileIdentity& opened, int descriptor, const std::filesystem::path& url,
                      const std::string& name) {
    const auto now = identityOf(descriptor);
    const auto named = identityAt(url);
    require(now && named && *now == opened && named->sameFile(opened), [&] { return changedMessage(name); });
}

// The header of the converted file: the show's own header, with the source's bext chunk (its time
// reference scaled) placed before the audio.
std::vector<std::uint8_t> convertedHeader(const SourceEncoding& source, const TargetEncoding& target,
                                          std::int64_t rate, std::int64_t frames, WaveLayout& layout) {
    std::vector<std::uint8_t> chunk;
    if (source.bext) {
        auto bext = *source.bext;
        if (bext.size() >= bextTimeReferenceOffset + 8) {
            std::uint64_t reference = 0;
            for (int i = 7; i >= 0; --i) reference = reference << 8 | bext[bextTimeReferenceOffset + i];
            reference = scaledFrames(reference, source.sampleRate, rate);
            for (int i = 0; i < 8; ++i)
                bext[bextTimeReferenceOffset + i] = static_cast<std::uint8_t>(reference >> (8 * i));
        }
        chunk = {'b', 'e', 'x', 't', 0, 0, 0, 0};
        put32(chunk.data() + 4, bext.size());
        chunk.insert(chunk.end(), bext.begin(), bext.end());
        if (bext.size() % 2) chunk.push_back(0);
    }
    layout = waveLayout(target.formatTag, source.channels, target.bits, frames, chunk.size());
    return waveHeader(target.formatTag, source.channels, rate, target.bits, frames, chunk);
}

// Reads interleaved samples of any accepted source encoding as doubles in [-1, 1) (float may
// exceed it), refusing samples that are not finite.
class SampleDecoder {
public:
    SampleDecoder(const SourceEncoding& encoding, const std::string& name)
        : encoding_(encoding), name_(name) {}

    void decode(const std::uint8_t* bytes, std::size_t samples, double* out) const {
        const auto width = encoding_.containerBits / 8u;
        if (encoding_.formatTag == 3) {
            bool finite = true;
            for (std::size_t i = 0; i < samples; ++i, bytes += width) {
                double value;
                if (width == 4) {
                    float sample;
                    std::memcpy(&sample, bytes, 4);
                    value = sample;
                } else {
                    std::memcpy(&value, bytes, 8);
                }
                finite = finite && std::isfinite(value);
                out[i] = value;
            }
            require(finite, [&] {
                return uiText("「" + name_ + "」含有非數值或無限大的樣本，檔案已損毀，無法轉換。",
                              "\"" + name_ +
                                  "\" holds samples that are not numbers or are infinite; the file "
                                  "is damaged and cannot be converted.");
            });
            return;
        }
        if (width == 1) {  // 8-bit WAV is unsigned, centred on 128
            for (std::size_t i = 0; i < samples; ++i) out[i] = (static_cast<int>(bytes[i]) - 128) / 128.0;
            return;
        }
        // Signed little-endian integers, read into the top of an int32 so every width scales alike.
        const double scale = 1.0 / 2147483648.0;
        for (std::size_t i = 0; i < samples; ++i, bytes += width) {
            std::uint32_t raw = 0;
            for (unsigned b = 0; b < width; ++b)
                raw |= static_cast<std::uint32_t>(bytes[b]) << (8 * (4 - width + b));
            out[i] = static_cast<std::int32_t>(raw) * scale;
        }
    }

private:
    const SourceEncoding& encoding_;
    const std::string& name_;
};

// Writes doubles in the target encoding; integer output is rounded to the nearest step, with TPDF
// dither of one step peak when `dither` is set, and clipped to full scale.
class SampleEncoder {
public:
    SampleEncoder(const TargetEncoding& target, bool dither, std::uint64_t seed)
        : target_(target), dither_(dither), state_(seed | 1) {}

    void encode(const double* in, std::size_t samples, std::uint8_t* out) {
        if (target_.formatTag == 3) {
            for (std::size_t i = 0; i < samples; ++i, out += 4) {
                const auto sample = static_cast<float>(in[i]);
                std::memcpy(out, &sample, 4);
            }
            return;
        }
        const auto width = target_.bits / 8u;
        const double scale = std::ldexp(1.0, target_.bits - 1);
        const double highest = scale - 1;
        for (std::size_t i = 0; i < samples; ++i, out += width) {
            double value = in[i] * scale;
            if (dither_) value += uniform() - uniform();
            value = std::clamp(std::nearbyint(value), -scale, highest);
            const auto sample = static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
            for (unsigned b = 0; b < width; ++b) out[b] = static_cast<std::uint8_t>(sample >> (8 * b));
        }
    }

private:
    // xorshift64*: fast, and the same stem always gets the same dither, so a conversion repeats exactly.
    double uniform() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return static_cast<double>((state_ * 0x2545F4914F6CDD1DULL) >> 11) * 0x1.0p-53;
    }

    TargetEncoding target_;
    bool dither_;
    std::uint64_t state_;
};

struct Resampler {
    soxr_t handle = nullptr;
    ~Resampler() {
        if (handle) soxr_delete(handle);
    }
};

}  // namespace

TargetEncoding targetEncoding(const SourceEncoding& source) {
    if (source.formatTag == 3) return {3, 32};
    if (source.containerBits == 8) return {1, 16};
    if (source.containerBits == 32 && source.validBits <= 24) return {1, 24};
    return {1, source.containerBits};
}

bool needsConversion(const SourceEncoding& source, std::int64_t showRate) {
    const auto target = targetEncoding(source);
    return source.extensible || source.sampleRate != showRate || target.formatTag != source.formatTag ||
           target.bits != source.containerBits;
}

std::uint64_t scaledFrames(std::uint64_t frames, std::int64_t from, std::int64_t to) {
    // Whole periods of `from` first, so nothing overflows: the remainder times a rate fits easily.
    const auto source = static_cast<std::uint64_t>(from);
    const auto target = static_cast<std::uint64_t>(to);
    const auto whole = frames / source;
    const auto rest = (frames % source * target + source / 2) / source;
    if (whole > (std::numeric_limits<std::uint64_t>::max() - rest) / target)
        return std::numeric_limits<std::uint64_t>::max();
    return whole * target + rest;
}

std::int64_t scaledFrames(std::int64_t frames, std::int64_t from, std::int64_t to) {
    const auto magnitude =
        frames < 0 ? 0 - static_cast<std::uint64_t>(frames) : static_cast<std::uint64_t>(frames);
    const auto scaled =
        std::min<std::uint64_t>(scaledFrames(magnitude, from, to),
                                static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
    return frames < 0 ? -static_cast<std::int64_t>(scaled) : static_cast<std::int64_t>(scaled);
}

void convertStem(const std::filesystem::path& source, const SourceEncoding& encoding,
                 const std::filesystem::path& target, std::int64_t showRate, const std::string& name) {
    const auto file = openRegular(source);
    const auto opened = identityOf(file.get());
    if (!opened) throwPlatformError("read", source);

    const auto outputEncoding = targetEncoding(encoding);
    const bool resampling = encoding.sampleRate != showRate;
    const auto outFrames = scaledFrames(encoding.frames, encoding.sampleRate, showRate);
    WaveLayout layout;
    const auto header = convertedHeader(encoding, outputEncoding, showRate, outFrames, layout);
    BlockOutput output(target, layout.totalBytes);
    output.append(header.data(), header.size());

    const auto channels = static_cast<std::size_t>(encoding.channels);
    const SampleDecoder decoder(encoding, name);
    // TPDF dither where a step is large enough to hear it: 16-bit output. At 24 and 32 bits the
    // rounding error lies near -150 dBFS, below any converter, and dither would only add noise.
    SampleEncoder encoder(outputEncoding,
                          resampling && outputEncoding.formatTag == 1 && outputEncoding.bits == 16,
                          std::hash<std::string>{}(name) ^ static_cast<std::uint64_t>(encoding.frames));
    const auto outFrameBytes = channels * (outputEncoding.bits / 8u);
    std::vector<std::uint8_t> raw(blockFrames * encoding.frameBytes());
    std::vector<double> decoded(blockFrames * channels);
    const auto outCapacity = blockFrames * static_cast<std::size_t>(showRate) / encoding.sampleRate + 64;
    std::vector<double> resampled(resampling ? outCapacity * channels : 0);
    std::vector<std::uint8_t> encoded(std::max(blockFrames, outCapacity) * outFrameBytes);

    std::int64_t written = 0;  // output frames given so far
    const auto emit = [&](const double* samples, std::size_t frames) {
        frames = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(frames), outFrames - written));
        if (frames == 0) return;
        encoder.encode(samples, frames * channels, encoded.data());
        output.append(encoded.data(), frames * outFrameBytes);
        written += static_cast<std::int64_t>(frames);
    };

    Resampler resampler;
    if (resampling) {
        const auto io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
        const auto quality = soxr_quality_spec(SOXR_VHQ, SOXR_LINEAR_PHASE);
        soxr_error_t error = nullptr;
        resampler.handle =
            soxr_create(static_cast<double>(encoding.sampleRate), static_cast<double>(showRate),
                        static_cast<unsigned>(channels), &error, &io, &quality, nullptr);
        require(resampler.handle && !error, [&] { return std::string("soxr: ") + (error ? error : "?"); });
    }
    // Feeds frames through the resampler (the output begins at the input's frame 0: the resampler
    // holds back its own delay) and emits what comes out; no input means the end of the stem.
    const auto resample = [&](const double* in, std::size_t frames) {
        std::size_t consumed = 0;
        do {
            std::size_t used = 0;
            std::size_t produced = 0;
            const auto error =
                soxr_process(resampler.handle, in ? in + consumed * channels : nullptr, frames - consumed,
                             &used, resampled.data(), outCapacity, &produced);
            require(!error, [&] { return std::string("soxr: ") + error; });
            consumed += used;
            emit(resampled.data(), produced);
            if (!in && produced == 0) return;
        } while (!in || consumed < frames);
    };

    std::uint64_t position = encoding.dataOffset;
    const auto end = encoding.dataOffset + encoding.dataBytes;
    while (position < end) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(raw.size(), end - position));
        const auto got = readFully(file.get(), raw.data(), want, static_cast<std::int64_t>(position), source);
        require(got == want, [&] { return changedMessage(name); });
        const auto frames = got / encoding.frameBytes();
        decoder.decode(raw.data(), frames * channels, decoded.data());
        if (resampling)
            resample(decoded.data(), frames);
        else
            emit(decoded.data(), frames);
        position += got;
        ProgressScope::advance(static_cast<std::int64_t>(got));
    }
    if (resampling) resample(nullptr, 0);
    // The resampler gives back as many frames as the length rounds to, give or take one; a missing
    // last frame is silence after the decay.
    std::fill(decoded.begin(), decoded.end(), 0.0);
    while (written < outFrames) emit(decoded.data(), blockFrames);
    if (layout.dataBytes % 2) output.zeros(1);
    requireUnchanged(*opened, file.get(), source, name);
    output.finish();
}

void copyStem(const std::filesystem::path& source, const std::filesystem::path& target,
              const std::string& name) {
    const auto before = identityAt(source);
    copyToNewFile(source, target);
    const auto after = identityAt(source);
    require(before && after && *before == *after, [&] { return changedMessage(name); });
    if (after) ProgressScope::advance(after->size);
}

}  // namespace oravi
