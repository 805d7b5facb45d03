/*
 * Guesses a stem's role by splitting its file name into lower-cased letter and number tokens and
 * checking each patch row's role against them, either as a token itself or through a fixed keyword
 * list for known roles. A guess is returned only when exactly one row matches; none or several
 * give an empty string.
 */
#include "inspect/SuggestedRole.h"

#include <utf8proc.h>

#include <map>
#include <set>

namespace oravi::Velmora {

namespace {

// Every letter and number category counts, so CJK characters and Roman numerals join tokens, while
// punctuation, spaces and combining marks split them.
bool isLetterOrNumber(utf8proc_int32_t c) {
    switch (utf8proc_category(c)) {
        case UTF8PROC_CATEGORY_LU:
        case UTF8PROC_CATEGORY_LL:
        case UTF8PROC_CATEGORY_LT:
        case UTF8PROC_CATEGORY_LM:
        case UTF8PROC_CATEGORY_LO:
        case UTF8PROC_CATEGORY_ND:
        case UTF8PROC_CATEGORY_NL:
        case UTF8PROC_CATEGORY_NO:
            return true;
        default:
            return false;
    }
}

void appendUTF8(std::string& out, utf8proc_int32_t c) {
    utf8proc_uint8_t bytes[4];
    const auto length = utf8proc_encode_char(c, bytes);
    out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
}

// Lower-cased maximal runs of letters and numbers; anything else separates. Bytes that are not
// UTF-8 separate too.
std::set<std::string> tokens(const std::string& name) {
    std::set<std::string> found;
    std::string current;
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(name.data());
    const auto size = static_cast<utf8proc_ssize_t>(name.size());
    for (utf8proc_ssize_t at = 0; at < size;) {
        utf8proc_int32_t c = -1;
        // A byte that is not valid UTF-8 gives a non-positive length; it is skipped one byte at a
        // time and ends the current token.
        auto length = utf8proc_iterate(bytes + at, size - at, &c);
        if (length <= 0) {
            length = 1;
            c = -1;
        }
        at += length;
        if (c >= 0 && isLetterOrNumber(c)) {
            // "Gtr_L2" yields the tokens "gtr" and "l2", the underscore splitting them.
            appendUTF8(current, utf8proc_tolower(c));
        } else if (!current.empty()) {
            found.insert(std::move(current));
            current.clear();
        }
    }
    if (!current.empty()) found.insert(std::move(current));
    return found;
}

const std::map<std::string, std::vector<std::string>>& keywordTable() {
    // Keys are role names; a listed role also matches any of its words, while an unlisted role
    // matches only by its own name as a token.
    static const std::map<std::string, std::vector<std::string>> table{
        {"drums", {"drum", "drums", "kit", "鼓"}},
        {"bass", {"bass", "貝斯"}},
        {"keys", {"key", "keys", "piano", "鍵盤"}},
        {"guitars", {"guitar", "guitars", "gtr", "吉他"}},
        {"bgv", {"bgv", "choir", "和聲"}},
        {"lead", {"lead", "vocal", "主唱"}},
        {"guide", {"guide", "導引"}},
        {"click", {"click", "節拍"}},
        {"ltc", {"ltc", "timecode"}},
    };
    return table;
}

}  // namespace

std::string suggestedRole(const std::string& name, const std::vector<ShowProject::Patch>& patch) {
    const auto words = tokens(name);
    std::vector<std::string> matches;
    for (const auto& row : patch) {
        // Tokens are lower-cased but the role is not, so a role containing capitals never matches.
        bool matched = words.count(row.role) > 0;
        if (const auto keywords = keywordTable().find(row.role); !matched && keywords != keywordTable().end())
            for (const auto& keyword : keywords->second) matched = matched || words.count(keyword) > 0;
        // Each row adds its role, so two rows both named bass count as two matches and yield no
        // guess.
        if (matched) matches.push_back(row.role);
    }
    return matches.size() == 1 ? matches.front() : std::string();
}

}  // namespace oravi::Velmora
