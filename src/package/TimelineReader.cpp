/*
 * Mixes a playback timeline's clips into blocks of float frames. Each clip's stored bytes are read
 * from its file at the matching offset, decoded and added to its port lanes, and optionally to a
 * stereo front-of-house pair placed after them. One descriptor stays open per file in use, and one
 * byte buffer and one clip list are reused across blocks. The same decoders back decodeSample and
 * decodeSamples.
 */
#include "package/TimelineReader.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "base/GuardedFiles.h"
#include "base/Messages.h"
#include "base/PlatformError.h"
#include "base/VisibleText.h"

namespace oravi {

namespace {

// The gain, 1/√2, of a mono clip in each front-of-house side, so the pair together carries the
// clip's original power.
constexpr float minusThreeDecibels = 0.70710677f;

template <int Bytes>
inline float decodeInteger(const std::uint8_t* p) {
    std::uint32_t word = 0;
    for (int b = 0; b < Bytes; ++b) word |= static_cast<std::uint32_t>(p[b]) << (8 * b);
    // The shift puts the sample's top byte in bits 24–31, so the int32 cast keeps the sign, and
    // dividing by 2^31 maps it into [−1, 1). For 16 bits, 0x8000 becomes 0x80000000 and gives
    // −1.0, while 0x7FFF gives about 0.99997.
    word <<= 32 - 8 * Bytes;
    return static_cast<float>(static_cast<double>(static_cast<std::int32_t>(word)) * (1.0 / 2147483648.0));
}

inline float decodeFloat(const std::uint8_t* p) {
    float value;
    std::uint32_t word = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    std::memcpy(&value, &word, sizeof value);
    // NaN and infinities become silence and finite values are clamped to ±8, so one bad stored
    // sample cannot swamp the whole mix.
    if (!std::isfinite(value)) return 0.0f;
    return std::clamp(value, -8.0f, 8.0f);
}

// Adds n frames of one clip into the block; the decoder is fixed per clip so the loop stays tight.
template <class Decode>
void mix(const std::uint8_t* bytes, std::int64_t n, std::size_t blockAlign, std::size_t sampleBytes,
         const std::vector<std::int64_t>& ports, bool foh, std::int64_t lanes, std::int64_t fohLeft,
         float* out, Decode decode) {
    const auto channels = ports.size();
    for (std::int64_t i = 0; i < n; ++i) {
        const auto* frame = bytes + static_cast<std::size_t>(i) * blockAlign;
        float* lane = out + i * lanes;
        if (channels == 1) {
            const float sample = decode(frame);
            // Ports count from 1 and lanes from 0, so port 1 is lane 0. The front-of-house pair
            // sits at lanes fohLeft and fohLeft + 1.
            lane[ports[0] - 1] += sample;
            if (foh) {
                lane[fohLeft] += sample * minusThreeDecibels;
                lane[fohLeft + 1] += sample * minusThreeDecibels;
            }
        } else {
            const float left = decode(frame);
            const float right = decode(frame + sampleBytes);
            lane[ports[0] - 1] += left;
            lane[ports[1] - 1] += right;
            if (foh) {
                lane[fohLeft] += left;
                lane[fohLeft + 1] += right;
            }
        }
    }
}

}  // namespace

float decodeSample(const std::uint8_t* bytes, int bitsPerSample, bool isFloat) {
    if (isFloat) return decodeFloat(bytes);
    switch (bitsPerSample) {
        case 8:
            return decodeInteger<1>(bytes);
        case 16:
            return decodeInteger<2>(bytes);
        case 24:
            return decodeInteger<3>(bytes);
        default:
            return decodeInteger<4>(bytes);
    }
}

namespace {

template <class Decode>
void decodeEach(const std::uint8_t* bytes, std::size_t count, std::size_t sampleBytes, float* out,
                Decode decode) {
    for (std::size_t i = 0; i < count; ++i) out[i] = decode(bytes + i * sampleBytes);
}

}  // namespace

void decodeSamples(const std::uint8_t* bytes, std::size_t count, int bitsPerSample, bool isFloat,
                   float* out) {
    // Consecutive samples lie bitsPerSample/8 bytes apart. A non-float width other than 8, 16 or
    // 24 is read as 32-bit integer.
    const auto sampleBytes = static_cast<std::size_t>(bitsPerSample / 8);
    if (isFloat) return decodeEach(bytes, count, sampleBytes, out, decodeFloat);
    switch (bitsPerSample) {
        case 8:
            return decodeEach(bytes, count, sampleBytes, out, decodeInteger<1>);
        case 16:
            return decodeEach(bytes, count, sampleBytes, out, decodeInteger<2>);
        case 24:
            return decodeEach(bytes, count, sampleBytes, out, decodeInteger<3>);
        default:
            return decodeEach(bytes, count, sampleBytes, out, decodeInteger<4>);
    }
}

TimelineReader::TimelineReader(PlaybackTimeline timeline, std::int64_t startingAt)
    : timeline_(std::move(timeline)) {
    // If startingAt lies in no song, floor_ stays 0 and every clip can play.
    if (const auto index = timeline_.songIndex(startingAt))
        floor_ = timeline_.manifest.setlist[*index].startFrame;
    active_.reserve(timeline_.clips.size());
}

std::vector<float> TimelineReader::read(std::int64_t start, std::int64_t count) {
    std::vector<float> block(static_cast<std::size_t>(std::max<std::int64_t>(count, 0) * timeline_.lanes()));
    read(start, count, block.data());
    return block;
}

void TimelineReader::read(std::int64_t start, std::int64_t count, float* block) {
    const auto lanes = timeline_.lanes();
    // Zeroed first because every clip adds into the block; a count of 0 or less writes nothing.
    std::fill(block, block + std::max<std::int64_t>(count, 0) * lanes, 0.0f);
    const auto end = start + count;

    auto& active = active_;  // reserved for every clip, so a block never allocates
    active.clear();
    for (const auto& clip : timeline_.clips)
        if (clip.from < end && start < clip.until && clip.from >= floor_) active.push_back(&clip);

    // Closes descriptors that no clip of this block needs, so only the files being read stay open;
    // a file dropped here is reopened if a later block needs it.
    for (auto it = openFiles_.begin(); it != openFiles_.end();) {
        bool needed = false;
        for (const auto* clip : active) needed = needed || clip->url == it->first;
        if (needed) {
            ++it;
            continue;
        }
        const auto url = it->first;
        // The descriptor leaves its handle and the map before close, so a close failure is thrown
        // once the map no longer holds it.
        const int descriptor = it->second.release();
        it = openFiles_.erase(it);
        if (::close(descriptor) != 0) throwPlatformError("close", url);
    }

    for (const auto* clip : active) {
        const auto& audio = clip->audio;
        require(audio.format.has_value() && audio.dataOffset.has_value(), "無法讀取音訊。",
                "Could not read the audio.");
        const auto& format = *audio.format;
        const auto a = std::max(start, clip->from);
        const auto b = std::min(end, clip->until);
        const auto n = b - a;
        const std::size_t blockAlign = format.blockAlign;
        const auto want = static_cast<std::size_t>(n) * blockAlign;

        auto handle = openFiles_.find(clip->url);
        if (handle == openFiles_.end()) handle = openFiles_.emplace(clip->url, openRegular(clip->url)).first;
        if (buffer_.size() < want) buffer_.resize(want);
        // Skips the clip frames before a. Example: clip from 400, block start 1000 and blockAlign
        // 4 give dataOffset + 2400.
        const auto offset = static_cast<std::int64_t>(*audio.dataOffset) +
                            (a - clip->from) * static_cast<std::int64_t>(blockAlign);
        const auto got = readFully(handle->second.get(), buffer_.data(), want, offset, clip->url);
        // A short read fails. So does want 0 with n above 0, which only a blockAlign of 0
        // produces.
        require(got == want && (want > 0 || n == 0), [&] {
            const auto name = visibleText(clip->url.string());  // every song has its "bass.wav"
            return uiText(name + "讀取不足。", name + " ended early.");
        });

        float* out = block + (a - start) * lanes;
        const auto fohLeft = timeline_.outputChannels;
        const std::size_t sampleBytes = format.bitsPerSample / 8;
        const auto* bytes = buffer_.data();
        if (format.audioFormat == 3) {
            mix(bytes, n, blockAlign, sampleBytes, clip->ports, clip->foh, lanes, fohLeft, out, decodeFloat);
        } else if (format.bitsPerSample == 16) {
            mix(bytes, n, blockAlign, sampleBytes, clip->ports, clip->foh, lanes, fohLeft, out,
                decodeInteger<2>);
        } else if (format.bitsPerSample == 24) {
            mix(bytes, n, blockAlign, sampleBytes, clip->ports, clip->foh, lanes, fohLeft, out,
                decodeInteger<3>);
        } else {
            mix(bytes, n, blockAlign, sampleBytes, clip->ports, clip->foh, lanes, fohLeft, out,
                decodeInteger<4>);
        }
    }
}

}  // namespace oravi
