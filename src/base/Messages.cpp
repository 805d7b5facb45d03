/*
 * english() answers from a thread-local choice while a Hold lives, and otherwise from the
 * environment variable and then the stored default; uiText picks its pair by that answer.
 */
#include "base/Messages.h"

#include <cstdlib>

#include "base/LanguageHold.h"
#include "base/UserDefaults.h"

namespace oravi {

namespace {

// The language a Hold of this thread fixed: -1 none, 0 Chinese, 1 English.
thread_local int held = -1;

}  // namespace

// Only a Hold that finds no language held sets it, and only that Hold clears it.
ShowLanguage::Hold::Hold() : outermost_(held < 0) {
    if (outermost_) held = english() ? 1 : 0;
}

ShowLanguage::Hold::~Hold() {
    if (outermost_) held = -1;
}

bool ShowLanguage::english() {
    if (held >= 0) return held == 1;
    if (const char* value = std::getenv("ORAVI_SHOW_LANG")) return std::string_view(value) == "en";
    const auto stored = UserDefaults::string("showLanguage");
    return stored && *stored == "en";
}

std::string uiText(std::string_view zh, std::string_view en) {
    return std::string(ShowLanguage::english() ? en : zh);
}

}  // namespace oravi
