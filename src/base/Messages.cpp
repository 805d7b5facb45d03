#include "base/Messages.h"

#include <cstdlib>
#include <map>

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

namespace {
std::string translated(const std::map<std::string, std::string, std::less<>>& english,
                       const std::string& key) {
    if (!ShowLanguage::english()) return key;
    const auto found = english.find(key);
    return found == english.end() ? key : found->second;
}
}  // namespace

std::string ShowLabels::placement(const std::string& key) {
    static const std::map<std::string, std::string, std::less<>> english{
        {"起點待確認", "start not confirmed"},
        {"人工指定", "set manually"},
        {"BWF時間戳", "BWF timestamp"},
        {"已確認共同起點", "confirmed common start"},
        {"讀取失敗", "could not be read"},
    };
    return translated(english, key);
}

std::string ShowLabels::tempoSource(const std::string& key) {
    static const std::map<std::string, std::string, std::less<>> english{
        {"未設定", "not set"},
        {"工作單事件", "worksheet events"},
    };
    return translated(english, key);
}

}  // namespace oravi
