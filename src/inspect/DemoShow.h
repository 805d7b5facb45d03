// Where the shipped demonstration worksheets live.
#pragma once

#include <filesystem>

namespace oravi {

// Demo/Tour30.json or Demo/Show.json in the bundle's resources; ShowError when it is missing.
std::filesystem::path demoURL(bool tour);

}  // namespace oravi
