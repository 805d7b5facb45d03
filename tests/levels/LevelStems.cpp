/*
 * Turns a WAV file on disk into the Stem record that measurement is given, taking name, role and
 * path from the arguments and the format and data position from the parsed header.
 */
#include "levels/LevelStems.h"

#include "wav/WAVFileHeaderReader.h"

namespace oravi::test {

Stem stemOf(const std::filesystem::path& file, const std::string& role) {
    const auto header = WAVFileHeaderReader::read(file).result;
    Stem stem;
    stem.sourceName = file.filename().string();
    stem.role = role;
    stem.source = file;
    // A header with no sample count gives 0 frames, and one with no data offset gives offset 0.
    stem.frames = static_cast<std::int64_t>(header.sampleCount.value_or(0));
    stem.channels = header.format->channels;
    stem.sampleRate = header.format->sampleRate;
    stem.bitDepth = header.format->bitsPerSample;
    stem.audioFormat = header.format->audioFormat;
    stem.dataOffset = header.dataOffset.value_or(0);
    stem.payloadBytes = header.dataSize;
    return stem;
}

}  // namespace oravi::test
