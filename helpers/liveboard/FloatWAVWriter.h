// A new 32-bit float WAV file of a known length: the header is written first with the final sizes,
// then the frames as they come. Never replaces an existing file; removes its own file if it is
// abandoned before every frame arrived.
#pragma once

#include <cstdint>
#include <filesystem>

namespace oravi::liveboard {

class FloatWAVWriter {
public:
    // Fails (std::system_error, or std::runtime_error when the file would pass the 4 GiB RIFF
    // limit) before writing anything if the file cannot be created new.
    FloatWAVWriter(const std::filesystem::path& path, std::uint16_t channels, std::uint32_t sampleRate,
                   std::uint64_t frames);
    ~FloatWAVWriter();
    FloatWAVWriter(const FloatWAVWriter&) = delete;
    FloatWAVWriter& operator=(const FloatWAVWriter&) = delete;

    // `frames` × channels interleaved samples.
    void append(const float* samples, std::uint64_t frames);
    // Checks that every declared frame was written and closes the file.
    void finish();

private:
    void writeAll(const void* bytes, std::size_t size);

    std::filesystem::path path_;
    int descriptor_ = -1;
    std::uint16_t channels_;
    std::uint64_t frames_;
    std::uint64_t written_ = 0;
};

}  // namespace oravi::liveboard
