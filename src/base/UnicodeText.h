// The few Unicode operations the program needs, through utf8proc.
#pragma once

#include <string>
#include <string_view>

namespace oravi::unicode {

// True for White_Space code points (tabs, line breaks, U+0085 and the Z categories).
bool isWhiteSpace(char32_t codePoint);

// `text` without leading and trailing white space and line breaks. Invalid UTF-8 is left as is.
std::string trimmed(std::string_view text);

// Canonical composition (NFC); invalid UTF-8 comes back unchanged.
std::string nfc(std::string_view text);

}  // namespace oravi::unicode
