/*
 * Decides which fmt encodings the program supports, and hashes parse results field by field. Every
 * field that the defaulted operator== compares is fed into the hash, so equal values hash alike.
 */
#include "wav/WAVParseResult.h"

#include <functional>
#include <string_view>

namespace {

// Boost's mixing step: cheap, and order-sensitive so swapped fields hash differently.
template <class Value>
void combine(std::size_t& seed, const Value& value) {
    seed ^= std::hash<Value>{}(value) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

template <class Value>
void combine(std::size_t& seed, const std::optional<Value>& value) {
    // The presence flag goes in first, so an absent value and a present one mix differently.
    combine(seed, value.has_value());
    if (value) combine(seed, *value);
}

}  // namespace

bool oravi::isSupportedEncoding(const WAVFormat& format) {
    // Division by 8 truncates, so 24-bit stereo needs blockAlign (24 / 8) * 2 = 6.
    if (format.blockAlign != (format.bitsPerSample / 8) * format.channels) return false;
    if (format.audioFormat == 1)
        return format.bitsPerSample == 16 || format.bitsPerSample == 24 || format.bitsPerSample == 32;
    // Float is accepted only at 32 bits; any other format tag is refused.
    return format.audioFormat == 3 && format.bitsPerSample == 32;
}

std::size_t std::hash<oravi::WAVFormat>::operator()(const oravi::WAVFormat& format) const noexcept {
    std::size_t seed = 0;
    combine(seed, format.audioFormat);
    combine(seed, format.channels);
    combine(seed, format.sampleRate);
    combine(seed, format.byteRate);
    combine(seed, format.blockAlign);
    combine(seed, format.bitsPerSample);
    return seed;
}

std::size_t std::hash<oravi::BWFExtension>::operator()(const oravi::BWFExtension& bext) const noexcept {
    return std::hash<std::uint64_t>{}(bext.timeReference);
}

std::size_t std::hash<oravi::WAVParseResult>::operator()(const oravi::WAVParseResult& result) const noexcept {
    std::size_t seed = 0;
    combine(seed, result.format);
    combine(seed, result.dataSize);
    combine(seed, result.sampleCount);
    combine(seed, result.dataIsAligned);
    combine(seed, result.bext);
    // The count goes in before the IDs, so lists of different lengths start mixing from different
    // states.
    combine(seed, result.otherChunkIDs.size());
    for (const auto& id : result.otherChunkIDs) combine(seed, id);
    combine(seed, result.truncated);
    combine(seed, result.formType);
    combine(seed, result.dataOffset);
    combine(seed, result.walkIncomplete);
    return seed;
}
