// Language choice, bilingual texts and the program's one error type.
#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <type_traits>

namespace oravi {

namespace ShowLanguage {
// True when English is selected. Read afresh on every call: ORAVI_SHOW_LANG first (present even
// when empty), then the user default "showLanguage"; only the exact text "en" selects English.
bool english();
}  // namespace ShowLanguage

// Picks the English or the Chinese text of a pair in the language current right now.
std::string uiText(std::string_view zh, std::string_view en);

// A failure of one of the program's own checks, carrying one finished, localised message.
class ShowError : public std::exception {
public:
    explicit ShowError(std::string message) : message_(std::move(message)) {}
    const std::string& message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// Fails with ShowError(message) when the condition is false. A condition may be a callable; it is
// evaluated once and any failure it raises passes through unchanged.
template <class Condition>
void require(Condition&& condition, const std::string& message) {
    bool holds;
    if constexpr (std::is_invocable_v<Condition>) {
        holds = static_cast<bool>(condition());
    } else {
        holds = static_cast<bool>(condition);
    }
    if (!holds) throw ShowError(message);
}

namespace ShowLabels {
// Inspection stores these labels in Chinese; display code translates them for English.
std::string placement(const std::string& key);
std::string tempoSource(const std::string& key);
}  // namespace ShowLabels

}  // namespace oravi
