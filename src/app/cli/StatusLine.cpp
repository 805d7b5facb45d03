/*
 * Cuts the shared progress text to the terminal width, counting display columns rather than bytes
 * or code points.
 */
#include "app/cli/StatusLine.h"

#include <utf8proc.h>

#include "base/ProgressText.h"

namespace oravi::commands {

namespace {

// Cuts after the last whole character that fits; East Asian wide characters take two columns.
std::string fitted(const std::string& text, std::size_t columns) {
    std::size_t used = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        utf8proc_int32_t codePoint = 0;
        const auto length = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data()) + at,
                                             static_cast<utf8proc_ssize_t>(text.size() - at), &codePoint);
        // A negative or zero length, as for malformed UTF-8, ends the cut there and drops the rest
        // of the text.
        if (length <= 0) break;
        const auto width = static_cast<std::size_t>(std::max(0, utf8proc_charwidth(codePoint)));
        // Example with 5 columns and "ab漢字": a and b take one column each, 漢 takes two (4 used),
        // and 字 would make 6, so "ab漢" is returned.
        if (used + width > columns) break;
        used += width;
        at += static_cast<std::size_t>(length);
    }
    return text.substr(0, at);
}

}  // namespace

std::string statusText(const ProgressReport& report, double seconds, std::size_t columns) {
    return fitted(progressText(report, seconds), columns);
}

}  // namespace oravi::commands
