/*
 * Sets or unsets one environment variable for a scope and puts back the value read at
 * construction, or unsets it if there was none; ScopedLanguage combines two of these with a
 * private config folder.
 */
#include "support/Environment.h"

#include <cstdlib>

namespace oravi::test {

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) previous_ = old;
    if (value) {
        ::setenv(name_.c_str(), value->c_str(), 1);
    } else {
        ::unsetenv(name_.c_str());
    }
}

ScopedEnv::~ScopedEnv() {
    if (previous_) {
        ::setenv(name_.c_str(), previous_->c_str(), 1);
    } else {
        ::unsetenv(name_.c_str());
    }
}

// config_ is declared before xdg_, so the folder exists when its path is read, and members are
// destroyed in reverse, so both variables are restored before the folder is removed.
ScopedLanguage::ScopedLanguage(const std::string& language)
    : xdg_("XDG_CONFIG_HOME", config_.path().string()), lang_("ORAVI_SHOW_LANG", language) {}

}  // namespace oravi::test
