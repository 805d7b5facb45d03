/*
 * Turns arbitrary titles into file names the Windows-family drives accept. replaced() maps refused
 * characters, the trims remove leading spaces and trailing spaces and dots, reserved() spots
 * device names, and a long name is cut and tagged with an FNV-1a hash of the original text.
 * PortableNames::take runs portableName and, while the lower-cased result is already taken,
 * retries with " (2)", " (3)", … added to the text, then records the name it hands out.
 */
#include "PortableName.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>

namespace corvane {

namespace {

// Only A–Z are folded; bytes of UTF-8 sequences are left alone, so names that differ in case
// outside ASCII count as distinct.
std::string lowerASCII(std::string text) {
    for (auto& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string replaced(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case ':':
                // "A: B" becomes "A - B" and "A:B" becomes "A-B".
                out += (i + 1 < text.size() && text[i + 1] == ' ') ? " -" : "-";
                break;
            case '/':
            case '\\':
            case '|':
            case '*':
                out += '-';
                break;
            case '"':
                out += '\'';
                break;
            case '<':
                out += '(';
                break;
            case '>':
                out += ')';
                break;
            case '?':
                break;
            default:
                // Bytes from 0x80 up pass through unchanged, so UTF-8 sequences stay intact.
                out += (c < 0x20 || c == 0x7f) ? ' ' : static_cast<char>(c);
        }
    }
    // Runs of spaces left by the replacements read as one.
    std::string collapsed;
    for (const auto c : out)
        if (!(c == ' ' && !collapsed.empty() && collapsed.back() == ' ')) collapsed += c;
    return collapsed;
}

// Windows refuses names ending in a space or a dot, and trims them silently on some drives.
void trimEnd(std::string& name) {
    while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
}

void trimStart(std::string& name) {
    const auto first = name.find_first_not_of(' ');
    // An all-space name gives npos, so the whole string is erased.
    name.erase(0, first == std::string::npos ? name.size() : first);
}

// CON, PRN, AUX, NUL, COM0–COM9 and LPT0–LPT9 name devices on Windows, with any extension and
// in any case.
bool reserved(const std::string& name) {
    // The stem is everything before the first dot, with trailing spaces and dots removed, so "Con
    // .txt" and "nul.tar.gz" both match.
    auto stem = lowerASCII(name.substr(0, name.find('.')));
    trimEnd(stem);
    static const std::array<const char*, 4> devices{"con", "prn", "aux", "nul"};
    if (std::find(devices.begin(), devices.end(), stem) != devices.end()) return true;
    // rfind(x, 0) == 0 tests for a prefix; together with size 4 and a digit at index 3, this
    // matches com0–com9 and lpt0–lpt9 only.
    return stem.size() == 4 && (stem.rfind("com", 0) == 0 || stem.rfind("lpt", 0) == 0) && stem[3] >= '0' &&
           stem[3] <= '9';
}

std::string shortHash(const std::string& text) {
    std::uint32_t hash = 2166136261u;  // FNV-1a
    for (const auto c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    char out[16];
    // Keeps the low 24 bits, printed as exactly six hex digits.
    std::snprintf(out, sizeof out, "%06x", static_cast<unsigned>(hash & 0xffffff));
    return out;
}

// `text` cut to at most `bytes` bytes without splitting a UTF-8 sequence.
std::string cut(const std::string& text, std::size_t bytes) {
    if (text.size() <= bytes) return text;
    auto end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80) --end;
    return text.substr(0, end);
}

}  // namespace

std::string portableName(const std::string& text, const std::string& extension, const std::string& fallback) {
    auto stem = replaced(text);
    trimStart(stem);
    trimEnd(stem);
    if (stem.empty()) stem = fallback;
    // ".hidden" becomes "Show .hidden".
    if (stem.front() == '.') stem.insert(0, fallback + " ");
    // The extension is included so reserved() sees the whole name: "NUL" with ".wav" becomes
    // "NUL_.wav".
    if (reserved(stem + extension)) stem += '_';
    if (stem.size() + extension.size() > portableNameBytes) {
        const auto mark = " ~" + shortHash(text);
        // With ".wav" (4 bytes) and the mark (" ~" plus six hex digits, 8 bytes), the stem is cut
        // to 188 bytes, so the name has at most 200 bytes.
        stem = cut(stem, portableNameBytes - extension.size() - mark.size());
        trimEnd(stem);
        stem += mark;
    }
    return stem + extension;
}

std::string PortableNames::take(const std::string& text, const std::string& extension,
                                const std::string& fallback) {
    auto name = portableName(text, extension, fallback);
    // Each retry starts again from the original text, so a cut long name still differs by its
    // hash; the lower-cased comparison turns "Drums" after "drums" into "Drums (2)".
    for (int copy = 2; taken_.count(lowerASCII(name)); ++copy)
        name = portableName(text + " (" + std::to_string(copy) + ")", extension, fallback);
    taken_.insert(lowerASCII(name));
    return name;
}

}  // namespace corvane
