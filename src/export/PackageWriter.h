// Exporting a loaded show as a show package.
#pragma once

#include <filesystem>

#include "export/ExportedShow.h"
#include "inspect/LoadedShow.h"

namespace oravi::Velmora {

// Builds the package in a hidden staging folder beside `destination` and renames it into place,
// never replacing anything; on any failure nothing remains under either name. Returns the manifest
// that was written as show.json.
ExportedShow exportShow(const LoadedShow& show, const std::filesystem::path& destination);

}  // namespace oravi::Velmora
