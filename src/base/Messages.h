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
// evaluated once and any failure it raises passes through unchanged. The message may be a callable
// returning it, so a message that costs building (a language choice, joined names) is built only
// when the check fails.
template <class Condition, class Message>
void require(Condition&& condition, Message&& message) {
    bool holds;
    if constexpr (std::is_invocable_v<Condition>) {
        holds = static_cast<bool>(condition());
    } else {
        holds = static_cast<bool>(condition);
    }
    if (holds) return;
    if constexpr (std::is_invocable_v<Message>) {
        throw ShowError(std::string(message()));
    } else {
        throw ShowError(std::string(message));
    }
}

// Fails with ShowError carrying the Chinese or the English text in the language current then.
template <class Condition>
void require(Condition&& condition, std::string_view zh, std::string_view en) {
    require(std::forward<Condition>(condition), [&] { return uiText(zh, en); });
}

}  // namespace oravi
