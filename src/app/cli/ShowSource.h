// Choosing and loading the worksheet of "--inspect" and "--export".
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "inspect/LoadedShow.h"

namespace oravi::commands {

// The shipped demonstration worksheet: Demo/Tour30.json or Demo/Show.json in the bundle's resources.
std::filesystem::path demoURL(bool tour);

// Argument 1 is "--tour", "--demo" or a worksheet path; loads it with Velmora::read.
LoadedShow loadSource(const std::vector<std::string>& arguments);

}  // namespace oravi::commands
