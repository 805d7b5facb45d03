/*
 * Turns numbers into fixed-point text at a set precision and trims trailing zeros after the point.
 */
#include "Decimal.h"

#include <cstdio>

namespace corvane {

std::string decimal(double value, int digits) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", digits, value);
    std::string out = text;
    if (out.find('.') != std::string::npos) {
        while (out.back() == '0') out.pop_back();
        if (out.back() == '.') out.pop_back();
    }
    // A tiny negative value such as -1e-12 prints as -0.0000000000, which trims to -0.
    if (out == "-0") out = "0";
    return out;
}

std::string seconds(std::int64_t frames, std::int64_t rate) {
    return decimal(static_cast<double>(frames) / static_cast<double>(rate));
}

}  // namespace corvane
