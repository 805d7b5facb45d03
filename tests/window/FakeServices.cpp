/*
 * Builds a private settings store: the temporary folder becomes the config home and the language
 * variable is cleared before the show language is stored.
 */
#include "FakeServices.h"

#include "base/UserDefaults.h"

namespace oravi::test {

PrivateSettings::PrivateSettings(const std::string& language)
    : xdg_("XDG_CONFIG_HOME", config_.path().string()), lang_("ORAVI_SHOW_LANG", std::nullopt) {
    UserDefaults::setString("showLanguage", language);
}

}  // namespace oravi::test
