#include "app/cli/StatusLine.h"

#include <utf8proc.h>

#include <cmath>
#include <cstdio>

#include "base/Messages.h"

namespace oravi::commands {

namespace {

std::string megabytes(double bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", bytes / 1e6);
    return text;
}

std::string duration(double seconds) {
    const auto whole = static_cast<long long>(std::ceil(seconds));
    char text[32];
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    }
    return text;
}

// Cuts after the last whole character that fits; East Asian wide characters take two columns.
std::string fitted(const std::string& text, std::size_t columns) {
    std::size_t used = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        utf8proc_int32_t codePoint = 0;
        const auto length = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data()) + at,
                                             static_cast<utf8proc_ssize_t>(text.size() - at), &codePoint);
        if (length <= 0) break;
        const auto width = static_cast<std::size_t>(std::max(0, utf8proc_charwidth(codePoint)));
        if (used + width > columns) break;
        used += width;
        at += static_cast<std::size_t>(length);
    }
    return text.substr(0, at);
}

}  // namespace

std::string statusText(const ProgressReport& report, double seconds, std::size_t columns) {
    std::string text = progressStepLabel(report.step);
    if (report.songs > 0 && report.song > 0) {
        const auto song = std::to_string(report.song);
        const auto songs = std::to_string(report.songs);
        text += uiText(" · 第" + song + "／" + songs, " · " + song + " of " + songs);
    }
    const auto done = static_cast<double>(report.bytesDone);
    const auto total = static_cast<double>(report.bytesTotal);
    if (report.bytesTotal > 0) {
        text += uiText(" · " + megabytes(done) + "／" + megabytes(total),
                       " · " + megabytes(done) + " of " + megabytes(total));
    } else if (report.bytesDone > 0) {
        text += " · " + megabytes(done);
    }
    // Under half a second the rate is mostly start-up noise.
    if (seconds >= 0.5 && report.bytesDone > 0) {
        const double rate = done / seconds;
        text += " · " + megabytes(rate) + "/s";
        if (report.bytesTotal > report.bytesDone)
            text += uiText(" · 約剩" + duration((total - done) / rate),
                           " · " + duration((total - done) / rate) + " left");
    }
    return fitted(text, columns);
}

}  // namespace oravi::commands
