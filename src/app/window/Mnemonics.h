// Access keys for menu texts, so every menu and item can be reached with Alt and a letter.
#pragma once

#include <QString>

namespace oravi {

// English marks the key's first letter in the text ("&File"); Chinese, like the desktops that speak
// it, puts the key after the text and before a closing "…" ("開啟工作單(&O)…"). A "&" of the text
// itself is kept as one.
QString withMnemonic(const QString& text, char key);

// The text as it reads on screen, without the marker.
QString withoutMnemonic(const QString& text);

}  // namespace oravi
