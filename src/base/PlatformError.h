// Platform failures as the user reads them: the operation, the file's name and the system's text,
// for example: Could not open "x.wav": No such file or directory.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace oravi {

class PlatformError : public std::system_error {
public:
    PlatformError(int error, const std::string& operation, const std::filesystem::path& path);
    const char* what() const noexcept override { return text_.c_str(); }
    // The same sentence in the current language, for the command line's last word: what() stays
    // the same in every language, as the program's own checks compare it.
    std::string inCurrentLanguage() const;
    // What was being done ("open", "create the folder") and to which file, for texts in other words.
    const std::string& operation() const noexcept { return operation_; }
    const std::filesystem::path& path() const noexcept { return path_; }

private:
    std::string text_;
    std::string operation_;
    std::filesystem::path path_;
};

// Throws PlatformError for the current errno.
[[noreturn]] void throwPlatformError(const std::string& operation, const std::filesystem::path& path);

}  // namespace oravi
