/*
 * Gives the program Unicode-aware white space tests, trimming and NFC composition of UTF-8 text
 * through utf8proc. trimmed walks the text one code point at a time and asks isWhiteSpace about
 * each, while nfc hands the whole text to utf8proc_map; both return the input unchanged when it is
 * not valid UTF-8.
 */
#include "base/UnicodeText.h"

#include <utf8proc.h>

#include <cstdlib>
#include <memory>

namespace oravi::unicode {

bool isWhiteSpace(char32_t c) {
    // Tab through carriage return and U+0085 are checked by hand because they are control
    // characters and belong to no Z category.
    if ((c >= 0x09 && c <= 0x0D) || c == 0x85) return true;
    const auto category = utf8proc_category(static_cast<utf8proc_int32_t>(c));
    return category == UTF8PROC_CATEGORY_ZS || category == UTF8PROC_CATEGORY_ZL ||
           category == UTF8PROC_CATEGORY_ZP;
}

std::string trimmed(std::string_view text) {
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    const auto size = static_cast<utf8proc_ssize_t>(text.size());
    // first stays -1 until a non-white code point is seen; end is the byte after the last one, so
    // "  ab " gives first 2, end 4 and "ab".
    utf8proc_ssize_t first = -1;
    utf8proc_ssize_t end = 0;
    for (utf8proc_ssize_t at = 0; at < size;) {
        utf8proc_int32_t c = 0;
        const auto length = utf8proc_iterate(bytes + at, size - at, &c);
        if (length <= 0) return std::string(text);
        if (!isWhiteSpace(static_cast<char32_t>(c))) {
            if (first < 0) first = at;
            end = at + length;
        }
        at += length;
    }
    if (first < 0) return {};
    return std::string(text.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(end - first)));
}

std::string nfc(std::string_view text) {
    utf8proc_uint8_t* composed = nullptr;
    const auto length = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                                     static_cast<utf8proc_ssize_t>(text.size()), &composed,
                                     static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    if (length < 0) return std::string(text);
    // The composed buffer comes from malloc inside utf8proc_map and is freed here after the
    // returned string has copied it.
    std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(composed, &std::free);
    return std::string(reinterpret_cast<const char*>(composed), static_cast<std::size_t>(length));
}

}  // namespace oravi::unicode
