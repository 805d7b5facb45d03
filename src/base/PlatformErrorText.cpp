/*
 * Words a PlatformError again in the current language. The file name is made valid UTF-8 and
 * visible, and the reason is this program's sentence for a listed errno or else the system's text
 * with its number. For Chinese the operation is translated too. localMessage for any exception
 * sends platform failures here and keeps what() for all others.
 */
#include "base/PlatformErrorText.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <utility>

#include "base/LossyUTF8.h"
#include "base/Messages.h"
#include "base/PlatformError.h"
#include "base/VisibleText.h"

namespace oravi {

namespace {

// The operations the program names in its platform failures, in Chinese.
std::string chineseOperation(const std::string& operation) {
    // Keyed by the exact English operation text a PlatformError carries, built once on the first
    // call.
    static const std::map<std::string, std::string> verbs{
        {"open", "開啟"},
        {"create", "建立"},
        {"create the folder", "建立資料夾"},
        {"read", "讀取"},
        {"read from", "讀取"},
        {"write", "寫入"},
        {"write to", "寫入"},
        {"save", "儲存"},
        {"close", "關閉"},
        {"flush", "寫入磁碟"},
        {"extend", "延長"},
        {"list", "列出"},
        {"inspect", "檢查"},
        {"link", "連結"},
        {"move", "移動"},
        {"start", "啟動"},
        {"open the application", "開啟應用程式"},
        {"create a pipe for", "建立管道給"},
        {"read the output of", "讀取輸出："},
        {"copy into", "複製到"},
    };
    const auto found = verbs.find(operation);
    // An operation not in the map falls back to one general verb rather than failing.
    return found == verbs.end() ? "處理" : found->second;
}

}  // namespace

std::string systemErrorSentence(int error) {
    switch (error) {
        case ENOENT:
            return uiText("檔案或資料夾不存在", "there is no file or folder of that name");
        case EACCES:
        case EPERM:
            return uiText("沒有權限", "permission was refused");
        case ENOSPC:
            return uiText("磁碟空間不足", "the disk is full");
        case EEXIST:
            return uiText("已有同名的檔案或資料夾", "a file or folder of that name exists already");
        case ENOTDIR:
            return uiText("路徑中有一段不是資料夾", "a part of the path is not a folder");
        case EISDIR:
            return uiText("這是資料夾或特殊檔案，不是一般檔案",
                          "it is a folder or special file, not a plain file");
        case ELOOP:
            return uiText("這是連結（或連結太多層），不會跟隨",
                          "it is a link (or too many links deep) and is not followed");
        case ENAMETOOLONG:
            return uiText("名稱太長", "the name is too long");
        case EROFS:
            return uiText("磁碟是唯讀的", "the disk is read-only");
        case EFBIG:
            return uiText("檔案太大", "the file is too large");
        case EIO:
            return uiText("磁碟讀寫錯誤", "the disk reported an input/output error");
        // An empty result tells localMessage to use the system's text instead.
        default:
            return {};
    }
}

std::string localMessage(const PlatformError& failure) {
    // Only the last component of the path is named, passed through decodeUTF8Lossy and
    // visibleText.
    const auto name = visibleText(decodeUTF8Lossy(failure.path().filename().string()));
    auto reason = systemErrorSentence(failure.code().value());
    if (reason.empty()) {
        // No sentence of our own: the system's text, with its number so it can be looked up.
        reason = std::strerror(failure.code().value());
        // An unlisted number such as ETIMEDOUT gives its strerror text followed by "(errno N)".
        reason += " (errno " + std::to_string(failure.code().value()) + ")";
    }
    // Both sentences are built before uiText picks one; the English one can differ from
    // PlatformError::what() in its reason wording.
    return uiText("無法" + chineseOperation(failure.operation()) + "「" + name + "」：" + reason + "。",
                  "Could not " + failure.operation() + " \"" + name + "\": " + reason + ".");
}

std::string localMessage(const std::exception& failure) {
    // dynamic_cast finds a PlatformError even when it arrives as a plain std::exception reference.
    if (const auto* platform = dynamic_cast<const PlatformError*>(&failure)) return localMessage(*platform);
    return failure.what();
}

}  // namespace oravi
