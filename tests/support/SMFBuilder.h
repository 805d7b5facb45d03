// Builds Standard MIDI Files byte by byte for tests, including broken ones: the header fields,
// the chunk types, the declared lengths and trailing bytes can all be set to any value.
//
//   auto bytes = SMFBuilder(1, 480)
//                    .track(SMFTrack().tempo(0, 500000).meter(0, 3, 2).endOfTrack(1920))
//                    .bytes();
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace oravi::test {

using Bytes = std::vector<std::uint8_t>;

// The SMF variable-length quantity of a value (any value: five-byte forms are written too).
Bytes vlq(std::uint64_t value);

// The event data of one track. Every event method starts with its delta time.
class SMFTrack {
public:
    SMFTrack& raw(std::initializer_list<std::uint8_t> bytes);
    SMFTrack& raw(const Bytes& bytes);
    SMFTrack& delta(std::uint64_t ticks);
    // FF 51 03 with a 24-bit tempo.
    SMFTrack& tempo(std::uint64_t delta, std::uint32_t microsecondsPerQuarter);
    // FF 58 04 numerator exponent 18 08.
    SMFTrack& meter(std::uint64_t delta, std::uint8_t numerator, std::uint8_t denominatorExponent);
    // Note on, channel 1, then note off after `length` ticks.
    SMFTrack& note(std::uint64_t delta, std::uint8_t key, std::uint64_t length);
    // FF type length data, with the length taken from `data`.
    SMFTrack& meta(std::uint64_t delta, std::uint8_t type, const Bytes& data);
    SMFTrack& endOfTrack(std::uint64_t delta = 0);

    const Bytes& bytes() const { return bytes_; }

private:
    Bytes bytes_;
};

class SMFBuilder {
public:
    // The header's format and division; the track count is the number of tracks added unless
    // declaredTrackCount() says otherwise.
    explicit SMFBuilder(std::uint16_t format = 1, std::uint16_t division = 480);

    SMFBuilder& declaredTrackCount(std::uint16_t count);
    // A declared header length other than 6, followed by `extra` after the six field bytes.
    SMFBuilder& headerLength(std::uint32_t declared, const Bytes& extra = {});
    // An "MTrk" chunk with its true length.
    SMFBuilder& track(const SMFTrack& track);
    // Any chunk, with its true length unless `declaredLength` is given.
    SMFBuilder& chunk(const std::string& type, const Bytes& data,
                      std::optional<std::uint32_t> declaredLength = std::nullopt);
    // Bytes after the last chunk.
    SMFBuilder& trailing(const Bytes& bytes);

    Bytes bytes() const;
    // Writes the file (creating its folders) and returns its path.
    std::filesystem::path write(const std::filesystem::path& file) const;

private:
    std::uint16_t format_;
    std::uint16_t division_;
    std::optional<std::uint16_t> declaredTrackCount_;
    std::uint32_t headerLength_ = 6;
    Bytes headerExtra_;
    std::uint16_t trackCount_ = 0;
    Bytes chunks_;
};

}  // namespace oravi::test
