// Choosing and loading the worksheet of the worksheet commands.
#pragma once

#include <string>
#include <vector>

#include "base/Progress.h"
#include "inspect/LoadedShow.h"

namespace oravi::commands {

// Argument 1 is "--tour", "--demo" or a worksheet path; loads it with Velmora::read.
LoadedShow loadSource(const std::vector<std::string>& arguments, ProgressObserver& progress);

}  // namespace oravi::commands
