// The labels inspection stores with a stem's placement and a song's tempo source.
#pragma once

#include <string>

namespace oravi::ShowLabels {

// Inspection stores these labels in Chinese; display code translates them for English. A key
// without an English label (a file name, for one) is shown as it stands.
std::string placement(const std::string& key);
std::string tempoSource(const std::string& key);

}  // namespace oravi::ShowLabels
