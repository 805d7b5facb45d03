// One WAV/BWF file of a revision's song folder: what it is, which role it plays, where it starts on
// the song's timeline, and what the user must see about it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "base/FileHandle.h"
#include "base/FileIdentity.h"

namespace oravi {

struct Stem {
    std::string sourceName;                  // file name with extension
    std::string role;                        // empty when undecided, or for click / timecode references
    std::int64_t frames = 0;                 // sample frames in the data chunk; 0 when unreadable
    std::optional<std::int64_t> startFrame;  // offset from the song's start; absent while unconfirmed
    std::string placement;                   // how the start was decided (stored Chinese label)
    std::optional<std::uint64_t> sourceTimeReference;  // BWF time reference, when a bext chunk was read
    std::int64_t channels = 0;
    std::int64_t sampleRate = 0;
    std::int64_t bitDepth = 0;
    std::int64_t audioFormat = 0;       // 1 integer PCM, 3 float
    std::optional<std::string> sha256;  // only for stems without problems
    std::vector<std::string> problems;
    std::vector<std::string> notes;
    std::filesystem::path source;
    std::uint64_t dataOffset = 0;    // first byte of the audio data in the file
    std::uint64_t payloadBytes = 0;  // byte size of the audio data
    // The file's state when `sha256` was taken, when it held still while being hashed: a source
    // found in this same state later still holds the fingerprinted content.
    std::optional<FileIdentity> fingerprinted;

    const std::string& id() const { return sourceName; }
    // The stem's name inside a show package.
    std::optional<std::int64_t> endFrame() const {
        return startFrame ? std::optional<std::int64_t>(*startFrame + frames) : std::nullopt;
    }
    // "bass · 480000 frames · set manually", in the current language.
    std::string differenceLabel() const;
};

// Whether `source`, the stem's file opened again and found in `state`, still holds the content
// fingerprinted at loading (`sha256`, which must be present): at once when `state` is the one
// recorded then, otherwise by fingerprinting the file again. A read failure is thrown.
bool holdsLoadedContent(const Stem& stem, const FileHandle& source, const std::optional<FileIdentity>& state);

// The manifest form: everything but source, dataOffset and payloadBytes; absent optionals omitted.
void to_json(nlohmann::json& out, const Stem& stem);

}  // namespace oravi
