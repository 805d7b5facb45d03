#include "LTCAudio.h"

#include <ltc.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "io/OutputFile.h"
#include "wav/WaveHeader.h"

namespace corvane {

namespace fs = std::filesystem;

namespace {

LTC_TV_STANDARD standardFor(std::int64_t fps) {
    switch (fps) {
        case 24:
            return LTC_TV_FILM_24;
        case 25:
            return LTC_TV_625_50;
        case 30:
            return LTC_TV_525_60;
        default:
            throw std::runtime_error("LTC needs 24, 25 or 30 fps, not " + std::to_string(fps) + ".");
    }
}

struct EncoderFree {
    void operator()(LTCEncoder* encoder) const { ltc_encoder_free(encoder); }
};

// The whole file is written in one go; a failure removes what was started.
void encode(oravi::OutputFile& file, std::int64_t sampleRate, std::int64_t fps, std::int64_t startFrame,
            std::int64_t frames) {
    const auto standard = standardFor(fps);
    const std::unique_ptr<LTCEncoder, EncoderFree> encoder(ltc_encoder_create(
        static_cast<double>(sampleRate), static_cast<double>(fps), standard, LTC_BGF_DONT_TOUCH));
    if (!encoder) throw std::runtime_error("The LTC encoder could not be created.");
    // Full scale from the encoder, scaled to the chosen level below in 24 bits rather than in its 8.
    ltc_encoder_set_volume(encoder.get(), 0.0);
    ltc_encoder_set_user_bits(encoder.get(), 0);

    // LTC hours run 0 to 23; a start past a day wraps as any timecode reader shows it.
    const auto day = fps * 86400;
    const auto start = ((startFrame % day) + day) % day;
    SMPTETimecode time{};
    std::strcpy(time.timezone, "+0000");
    time.hours = static_cast<unsigned char>(start / fps / 3600);
    time.mins = static_cast<unsigned char>(start / fps / 60 % 60);
    time.secs = static_cast<unsigned char>(start / fps % 60);
    time.frame = static_cast<unsigned char>(start % fps);
    ltc_encoder_set_timecode(encoder.get(), &time);

    // 24-bit mono integer PCM.
    const auto head = oravi::waveHeader(1, 1, sampleRate, 24, frames);
    file.write(head.data(), head.size(), 0);

    const double scale = std::pow(10.0, ltcLevelDBFS / 20.0) * 8388607.0 / 127.0;
    std::vector<std::uint8_t> block;
    std::uint64_t offset = head.size();
    for (std::int64_t done = 0; done < frames;) {
        ltc_encoder_encode_frame(encoder.get());
        ltcsnd_sample_t* samples = nullptr;
        const auto count =
            std::min<std::int64_t>(ltc_encoder_get_bufferptr(encoder.get(), &samples, 1), frames - done);
        block.resize(static_cast<std::size_t>(count) * 3);
        for (std::int64_t i = 0; i < count; ++i) {
            const auto value = static_cast<std::int32_t>(std::lround((samples[i] - 128.0) * scale));
            for (int b = 0; b < 3; ++b)
                block[static_cast<std::size_t>(i) * 3 + b] = static_cast<std::uint8_t>(value >> (8 * b));
        }
        file.write(block.data(), block.size(), offset);
        offset += block.size();
        done += count;
        ltc_encoder_inc_timecode(encoder.get());
    }
    // An odd count of frames leaves the data chunk odd: its pad byte closes the file.
    if (frames % 2 != 0) {
        const std::uint8_t pad = 0;
        file.write(&pad, 1, offset);
    }
    file.finish();
}

}  // namespace

void requireLTCRate(std::int64_t fps) { standardFor(fps); }

void writeLTC(const fs::path& path, std::int64_t sampleRate, std::int64_t fps, std::int64_t startFrame,
              std::int64_t frames) {
    oravi::OutputFile file(path);
    try {
        encode(file, sampleRate, fps, startFrame, frames);
    } catch (...) {
        std::error_code ignored;
        fs::remove(path, ignored);
        throw;
    }
}

}  // namespace corvane
