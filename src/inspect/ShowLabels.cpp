#include "inspect/ShowLabels.h"

#include <optional>
#include <string_view>
#include <vector>

#include "base/Messages.h"
#include "inspect/InspectionTexts.h"

namespace oravi::ShowLabels {

namespace {

// The values that fill the "{}" marks of `pattern` to make `text`, when some do. Each mark takes
// the shortest run that lets the rest match, so a value may hold any text, the pattern's own words
// included.
bool match(std::string_view pattern, std::string_view text, std::vector<std::string>& values) {
    const auto mark = pattern.find("{}");
    if (mark == std::string_view::npos) return pattern == text;
    const auto literal = pattern.substr(0, mark);
    if (!text.starts_with(literal)) return false;
    text.remove_prefix(literal.size());
    pattern.remove_prefix(mark + 2);
    for (std::size_t length = 0; length <= text.size(); ++length) {
        values.emplace_back(text.substr(0, length));
        if (match(pattern, text.substr(length), values)) return true;
        values.pop_back();
    }
    return false;
}

std::optional<std::string> english(const std::string& text) {
    std::vector<std::string> values;
    for (const auto& known : InspectionTexts::all()) {
        values.clear();
        if (match(known.zh, text, values)) return filledIn(known.en, values);
    }
    return std::nullopt;
}

}  // namespace

std::string shown(const std::string& text) {
    if (!ShowLanguage::english()) return text;
    if (auto translated = english(text)) return *translated;
    // "<stem> · <problem>": the stem's name stays, its problem is shown. A name may itself hold " · ",
    // so each place is tried, the first whose rest is a known text winning.
    constexpr std::string_view separator = " · ";
    for (auto at = text.find(separator); at != std::string::npos; at = text.find(separator, at + 1))
        if (auto problem = english(text.substr(at + separator.size())))
            return text.substr(0, at + separator.size()) + *problem;
    return text;
}

}  // namespace oravi::ShowLabels
