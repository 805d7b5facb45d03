#include "inspect/ShowLabels.h"

#include <map>

#include "base/Messages.h"

namespace oravi::ShowLabels {

namespace {

using EnglishLabels = std::map<std::string, std::string, std::less<>>;

std::string translated(const EnglishLabels& english, const std::string& key) {
    if (!ShowLanguage::english()) return key;
    const auto found = english.find(key);
    return found == english.end() ? key : found->second;
}

}  // namespace

std::string placement(const std::string& key) {
    static const EnglishLabels english{
        {"起點待確認", "start not confirmed"}, {"人工指定", "set manually"},
        {"BWF時間戳", "BWF timestamp"},        {"已確認共同起點", "confirmed common start"},
        {"讀取失敗", "could not be read"},
    };
    return translated(english, key);
}

std::string tempoSource(const std::string& key) {
    static const EnglishLabels english{
        {"未設定", "not set"},
        {"工作單事件", "worksheet events"},
    };
    return translated(english, key);
}

}  // namespace oravi::ShowLabels
