// Guessing a stem's output role from its file name.
#pragma once

#include <string>
#include <vector>

#include "model/ShowProject.h"

namespace oravi::Velmora {

// The one patch role that the name's letter/number tokens point to, or "" when none or several do.
// `name` is a file name without its extension.
std::string suggestedRole(const std::string& name, const std::vector<ShowProject::Patch>& patch);

}  // namespace oravi::Velmora
