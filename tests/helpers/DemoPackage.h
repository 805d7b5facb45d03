// The demonstration show exported as a package: three songs with overlaps, tempo and meter
// changes, cues, a guide, and an ltc row on CONTROL 16.
#pragma once

#include <filesystem>

#include "support/TempDir.h"

namespace oravi::test {

// Exports the bundle's demonstration show to `folder` / "demo" and returns that path.
std::filesystem::path exportDemoPackage(const TempDir& folder);

}  // namespace oravi::test
