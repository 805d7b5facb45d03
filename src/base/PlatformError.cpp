#include "base/PlatformError.h"

#include <cerrno>
#include <cstring>

namespace oravi {

PlatformError::PlatformError(int error, const std::string& operation, const std::filesystem::path& path)
    : std::system_error(error, std::generic_category()),
      text_("Could not " + operation + " \"" + path.filename().string() + "\": " + std::strerror(error) +
            "."),
      operation_(operation),
      path_(path) {}

void throwPlatformError(const std::string& operation, const std::filesystem::path& path) {
    throw PlatformError(errno, operation, path);
}

}  // namespace oravi
