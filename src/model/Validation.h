// Whether a decoded worksheet describes a show the program can work with.
#pragma once

#include "model/ShowProject.h"

namespace oravi::Velmora {

// Applies the worksheet rules in order; the first that fails ends with its ShowError.
void validate(const ShowProject& project);

}  // namespace oravi::Velmora
