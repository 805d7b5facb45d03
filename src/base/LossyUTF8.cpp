#include "base/LossyUTF8.h"

#include <string_view>

namespace oravi {

namespace {

constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

// How many continuation bytes a lead byte announces, and the range its first continuation byte
// must fall in; the narrowed ranges exclude overlong forms, surrogates and values past U+10FFFF.
struct Lead {
    std::size_t continuations = 0;  // 0: the byte can begin no character
    std::uint8_t firstLow = 0x80;
    std::uint8_t firstHigh = 0xBF;
};

Lead lead(std::uint8_t byte) {
    if (byte >= 0xC2 && byte <= 0xDF) return {1};
    if (byte == 0xE0) return {2, 0xA0, 0xBF};
    if (byte == 0xED) return {2, 0x80, 0x9F};
    if (byte >= 0xE1 && byte <= 0xEF) return {2};
    if (byte == 0xF0) return {3, 0x90, 0xBF};
    if (byte >= 0xF1 && byte <= 0xF3) return {3};
    if (byte == 0xF4) return {3, 0x80, 0x8F};
    return {};
}

}  // namespace

std::string decodeUTF8Lossy(std::span<const std::uint8_t> bytes) {
    std::string text;
    text.reserve(bytes.size());
    std::size_t index = 0;
    while (index < bytes.size()) {
        const std::uint8_t first = bytes[index];
        if (first < 0x80) {
            text.push_back(static_cast<char>(first));
            ++index;
            continue;
        }
        const Lead expected = lead(first);
        std::size_t next = index + 1;
        std::size_t matched = 0;
        while (matched < expected.continuations && next < bytes.size()) {
            const std::uint8_t low = matched == 0 ? expected.firstLow : 0x80;
            const std::uint8_t high = matched == 0 ? expected.firstHigh : 0xBF;
            if (bytes[next] < low || bytes[next] > high) break;
            ++matched;
            ++next;
        }
        if (expected.continuations > 0 && matched == expected.continuations) {
            text.append(reinterpret_cast<const char*>(bytes.data() + index), next - index);
        } else {
            // The byte that broke the sequence is looked at again as a possible start.
            text.append(replacementCharacter);
        }
        index = next;
    }
    return text;
}

std::string decodeUTF8Lossy(std::string_view text) {
    return decodeUTF8Lossy(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// Valid sequences are copied unchanged and every replacement differs from the bytes it replaces.
bool isValidUTF8(std::string_view text) { return decodeUTF8Lossy(text) == text; }

}  // namespace oravi
