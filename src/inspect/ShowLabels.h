// The texts inspection stores (InspectionTexts: placements, tempo sources, problems and notes), shown
// in the current language.
#pragma once

#include <string>

namespace oravi::ShowLabels {

// A stored text in the current language. In English, the Chinese form of a known text is replaced
// by its English form with the same values; a problem of a stem ("kick.wav · …") keeps its stem's
// name. Anything else (a file name, a message that was made in the current language) is shown as
// it stands.
std::string shown(const std::string& text);

// The same, for a stem's placement and a song's tempo source.
inline std::string placement(const std::string& key) { return shown(key); }
inline std::string tempoSource(const std::string& key) { return shown(key); }

}  // namespace oravi::ShowLabels
