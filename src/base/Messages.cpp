#include "base/Messages.h"

#include <cstdlib>

#include "base/UserDefaults.h"

namespace oravi {

bool ShowLanguage::english() {
    if (const char* value = std::getenv("ORAVI_SHOW_LANG")) return std::string_view(value) == "en";
    const auto stored = UserDefaults::string("showLanguage");
    return stored && *stored == "en";
}

std::string uiText(std::string_view zh, std::string_view en) {
    return std::string(ShowLanguage::english() ? en : zh);
}

}  // namespace oravi
