// Choosing and loading the worksheet of the worksheet commands.
#pragma once

#include <string>
#include <vector>

#include "base/Progress.h"
#include "inspect/LoadedShow.h"
#include "inspect/ShowReading.h"

namespace oravi::commands {

// Argument 1 is "--tour", "--demo" or a worksheet path; loads it with Velmora::read.
LoadedShow loadSource(const std::vector<std::string>& arguments, ProgressObserver& progress);

// The same worksheet read as far as Velmora::readWorksheet goes, for work that inspects as it goes.
Velmora::UninspectedShow readSourceWorksheet(const std::vector<std::string>& arguments);

}  // namespace oravi::commands
