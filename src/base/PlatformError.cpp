/*
 * Builds a fixed English sentence from the error number, the operation and the file's name, and
 * keeps the operation and path so localMessage can word it again.
 */
#include "base/PlatformError.h"

#include <cerrno>
#include <cstring>
#include <map>

#include "base/LossyUTF8.h"
#include "base/Messages.h"
#include "base/PlatformErrorText.h"

namespace oravi {

PlatformError::PlatformError(int error, const std::string& operation, const std::filesystem::path& path)
    : std::system_error(error, std::generic_category()),
      text_("Could not " + operation + " \"" + decodeUTF8Lossy(path.filename().string()) +
            "\": " + std::strerror(error) + "."),
      operation_(operation),
      path_(path) {}

std::string PlatformError::inCurrentLanguage() const {
    // English keeps the sentence every check compares; Chinese gets our own words throughout.
    return ShowLanguage::english() ? text_ : localMessage(*this);
}

void throwPlatformError(const std::string& operation, const std::filesystem::path& path) {
    // errno is read here, so nothing that could change it may run between the failing call and
    // this one.
    throw PlatformError(errno, operation, path);
}

}  // namespace oravi
