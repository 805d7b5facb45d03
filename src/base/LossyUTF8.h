// Turning arbitrary bytes into valid UTF-8 text without losing the valid parts.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace oravi {

// The bytes decoded as UTF-8, each ill-formed sequence replaced by U+FFFD. An ill-formed sequence is
// its longest prefix that could still begin a well-formed character (the "maximal subpart"), so one
// stray byte costs one replacement and never swallows the valid character after it.
std::string decodeUTF8Lossy(std::span<const std::uint8_t> bytes);
// The same for text that ought to be UTF-8 and may not be, such as a file name read from the disk.
std::string decodeUTF8Lossy(std::string_view text);
bool isValidUTF8(std::string_view text);

}  // namespace oravi
