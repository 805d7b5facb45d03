// A stem as inspection places it, built from a WAV file written with WAVBuilder: the data chunk at
// offset 44, role "bass", no fingerprint yet.
#pragma once

#include <cstdint>
#include <filesystem>

#include "inspect/Stem.h"
#include "support/TempDir.h"
#include "support/WAVBuilder.h"

namespace oravi::test {

inline Stem placedStemFile(const std::filesystem::path& file, const WAVFormat& format, std::uint64_t frames,
                           std::int64_t start) {
    writeFile(file, wavFile(format, frames));
    Stem stem;
    stem.sourceName = file.filename().string();
    stem.role = "bass";
    stem.frames = static_cast<std::int64_t>(frames);
    stem.startFrame = start;
    stem.channels = format.channels;
    stem.sampleRate = format.sampleRate;
    stem.bitDepth = format.bitsPerSample;
    stem.audioFormat = format.audioFormat;
    stem.source = file;
    stem.dataOffset = 44;
    stem.payloadBytes = frames * format.blockAlign;
    return stem;
}

}  // namespace oravi::test
