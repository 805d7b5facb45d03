#include "inspect/NonFiniteSamples.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "base/Messages.h"

namespace oravi {

namespace {

// All exponent bits set: infinity (mantissa zero) or NaN (any other mantissa).
constexpr std::uint32_t exponentBits = 0x7F800000u;

std::uint32_t littleEndianWord(const std::uint8_t* bytes) {
    std::uint32_t word;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap32(word);
    return word;
}

bool isNonFinite(std::uint32_t word) { return (word & exponentBits) == exponentBits; }

}  // namespace

std::size_t countNonFinite(const std::uint8_t* samples, std::size_t count) {
    // A plain counting loop over the bit patterns, which the compiler turns into vector code: every
    // byte of a float stem passes here during inspection, and must cost little beside the hash.
    std::size_t found = 0;
    for (std::size_t i = 0; i < count; ++i) found += isNonFinite(littleEndianWord(samples + 4 * i)) ? 1 : 0;
    return found;
}

NonFiniteSamples::NonFiniteSamples(std::uint64_t dataOffset, std::uint64_t dataBytes)
    : begin_(dataOffset), end_(dataOffset + dataBytes / 4 * 4) {}

void NonFiniteSamples::take(const std::uint8_t* samples, std::size_t count) {
    const auto found = countNonFinite(samples, count);
    if (found > 0) {
        if (!first_) {
            std::size_t i = 0;
            while (!isNonFinite(littleEndianWord(samples + 4 * i))) ++i;
            first_ = index_ + static_cast<std::int64_t>(i);
        }
        count_ += static_cast<std::int64_t>(found);
    }
    index_ += static_cast<std::int64_t>(count);
}

void NonFiniteSamples::feed(std::uint64_t offset, const std::uint8_t* bytes, std::size_t size) {
    const auto from = std::max(offset, begin_);
    const auto to = std::min(offset + size, end_);
    if (from >= to) return;
    const std::uint8_t* at = bytes + (from - offset);
    auto left = static_cast<std::size_t>(to - from);
    // A sample split by the previous block's end is completed first.
    if (carried_ > 0) {
        const auto missing = std::min(4 - carried_, left);
        std::memcpy(carry_ + carried_, at, missing);
        carried_ += missing;
        at += missing;
        left -= missing;
        if (carried_ < 4) return;
        take(carry_, 1);
        carried_ = 0;
    }
    const auto whole = left / 4;
    take(at, whole);
    carried_ = left - whole * 4;
    std::memcpy(carry_, at + whole * 4, carried_);
}

std::string nonFiniteDescription(std::int64_t count, double firstSeconds) {
    char at[32];
    std::snprintf(at, sizeof at, "%.3f", firstSeconds);
    const auto number = std::to_string(count);
    return uiText(count == 1 ? "有1個樣本不是數值（NaN或無限大），在" + std::string(at) + "秒"
                             : "有" + number + "個樣本不是數值（NaN或無限大），第一個在" + at + "秒",
                  count == 1 ? "1 sample is not a number (NaN or infinite), at " + std::string(at) + " s"
                             : number + " samples are not numbers (NaN or infinite), the first at " +
                                   std::string(at) + " s");
}

}  // namespace oravi
