// Scoped changes to the process environment, and a private settings store for each test.
#pragma once

#include <optional>
#include <string>

#include "support/TempDir.h"

namespace oravi::test {

// Sets (or with nullopt unsets) one variable and restores the old value at the end of the scope.
class ScopedEnv {
public:
    ScopedEnv(std::string name, std::optional<std::string> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

// The language chosen by environment and user default for the length of a test: ORAVI_SHOW_LANG
// unset and XDG_CONFIG_HOME pointing at an empty private folder, then the language set as asked.
class ScopedLanguage {
public:
    explicit ScopedLanguage(const std::string& language = "zh");

private:
    TempDir config_;
    ScopedEnv xdg_;
    ScopedEnv lang_;
};

}  // namespace oravi::test
