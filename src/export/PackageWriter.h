// Exporting a loaded show as a show package.
#pragma once

#include <filesystem>

#include "base/Progress.h"
#include "inspect/LoadedShow.h"
#include "package/ShowManifest.h"

namespace oravi::Velmora {

// Builds the package in a hidden staging folder beside `destination` and renames it into place,
// never replacing anything; on any failure nothing remains under either name. Returns the manifest
// that was written as show.json.
// `progress` (optional) sees the bytes written and may stop the export, which then cleans up as a
// failed one does and throws OperationCancelled.
ShowManifest exportShow(const LoadedShow& show, const std::filesystem::path& destination,
                        ProgressObserver* progress = nullptr);

}  // namespace oravi::Velmora
