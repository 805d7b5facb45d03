// Float samples that are not numbers (NaN or ±infinity) in a 32-bit float stem: damaged audio. One
// of them poisons every lane it is mixed into, since NaN plus anything is NaN. Found while the
// stem's bytes stream past for its fingerprint, so the check costs no read of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace oravi {

class NonFiniteSamples {
public:
    // The data chunk's place in the file: `dataOffset` and its size in bytes.
    NonFiniteSamples(std::uint64_t dataOffset, std::uint64_t dataBytes);

    // A block of the file at `offset`; blocks come in file order, without gaps.
    void feed(std::uint64_t offset, const std::uint8_t* bytes, std::size_t size);

    std::int64_t count() const { return count_; }
    // The interleaved index of the first one, when there is one.
    std::optional<std::int64_t> first() const { return first_; }

private:
    void take(const std::uint8_t* samples, std::size_t count);

    std::uint64_t begin_;
    std::uint64_t end_;  // the last whole sample's end
    std::uint8_t carry_[4] = {};
    std::size_t carried_ = 0;  // bytes of a sample split across two blocks
    std::int64_t index_ = 0;   // interleaved index of the next sample
    std::int64_t count_ = 0;
    std::optional<std::int64_t> first_;
};

// How many 32-bit little-endian floats among `count` at `samples` are NaN or infinite.
std::size_t countNonFinite(const std::uint8_t* samples, std::size_t count);

// "3 samples are not numbers (NaN or infinite), the first at 1.250 s", in the current language,
// without a full stop.
std::string nonFiniteDescription(std::int64_t count, double firstSeconds);

}  // namespace oravi
