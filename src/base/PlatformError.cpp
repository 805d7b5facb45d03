#include "base/PlatformError.h"

#include <cerrno>
#include <cstring>
#include <map>

#include "base/LossyUTF8.h"
#include "base/Messages.h"

namespace oravi {

PlatformError::PlatformError(int error, const std::string& operation, const std::filesystem::path& path)
    : std::system_error(error, std::generic_category()),
      text_("Could not " + operation + " \"" + decodeUTF8Lossy(path.filename().string()) +
            "\": " + std::strerror(error) + "."),
      operation_(operation),
      name_(path.filename().string()) {}

std::string PlatformError::inCurrentLanguage() const {
    static const std::map<std::string, std::string> chinese{{"open", "開啟"},
                                                            {"read", "讀取"},
                                                            {"write", "寫入"},
                                                            {"create", "建立"},
                                                            {"create the folder", "建立資料夾"},
                                                            {"inspect", "檢查"},
                                                            {"list", "列出"},
                                                            {"flush", "寫回磁碟"},
                                                            {"close", "關閉"},
                                                            {"move", "搬移"},
                                                            {"link", "連結"},
                                                            {"extend", "延長"},
                                                            {"save", "儲存"},
                                                            {"start", "啟動"},
                                                            {"copy into", "複製到"},
                                                            {"write to", "寫入"},
                                                            {"read from", "讀取"}};
    const auto zh = chinese.find(operation_);
    if (zh == chinese.end()) return text_;
    return uiText(
        "無法" + zh->second + "「" + decodeUTF8Lossy(name_) + "」：" + std::strerror(code().value()) + "。",
        text_);
}

void throwPlatformError(const std::string& operation, const std::filesystem::path& path) {
    throw PlatformError(errno, operation, path);
}

}  // namespace oravi
