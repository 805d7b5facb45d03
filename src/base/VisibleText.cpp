/*
 * Rewrites text byte by byte so nothing in it can act on a terminal: each ASCII control byte and
 * DEL becomes a three-byte symbol, and each C1 control or separator sequence named in the
 * declaration becomes one replacement sequence, with the index skipping the bytes it used.
 */
#include "base/VisibleText.h"

namespace oravi {

namespace {

// U+2400 + c in UTF-8: E2 90 (80 + c).
void appendControlPicture(std::string& out, unsigned char c) {
    out += '\xE2';
    out += '\x90';
    // Escape (0x1B) gives 0x80 + 0x1B = 0x9B, so E2 90 9B.
    out += static_cast<char>(0x80 + c);
}

}  // namespace

std::string visibleText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20) {
            appendControlPicture(out, c);
        } else if (c == 0x7F) {
            appendControlPicture(out, 0x21);  // ␡
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            out += "\xEF\xBF\xBD";  // a C1 control
            ++i;
        } else if (c == 0xE2 && text.substr(i, 3) == "\xE2\x80\xA8") {
            out += "\xEF\xBF\xBD";
            i += 2;
        } else if (c == 0xE2 && text.substr(i, 3) == "\xE2\x80\xA9") {
            out += "\xEF\xBF\xBD";
            i += 2;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace oravi
