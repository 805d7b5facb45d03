#include "base/ClockText.h"

#include <cstdio>

namespace oravi {

std::string clockText(std::int64_t seconds) {
    const auto whole = static_cast<long long>(seconds < 0 ? 0 : seconds);
    char text[32];
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    }
    return text;
}

}  // namespace oravi
