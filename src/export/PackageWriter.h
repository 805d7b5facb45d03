// Exporting a loaded show as a show package.
#pragma once

#include <filesystem>

#include "base/Progress.h"
#include "inspect/LoadedShow.h"
#include "inspect/ShowReading.h"
#include "package/ShowManifest.h"

namespace oravi::Velmora {

// Builds the package in a hidden staging folder beside `destination` and renames it into place,
// never replacing anything; on any failure nothing remains under either name. Returns the manifest
// that was written as show.json.
// `progress` (optional) sees the bytes written and may stop the export, which then cleans up as a
// failed one does and throws OperationCancelled.
ShowManifest exportShow(const LoadedShow& show, const std::filesystem::path& destination,
                        ProgressObserver* progress = nullptr);

// Inspects the show and exports it in one go: each revision the setlist plays is written into the
// staging folder as soon as it is inspected, while the others still are, so the export takes about
// the longer of its hashing and its disk work. Everything else is as inspecting, then exporting the
// loaded show: the same checks in the same order, the same messages, nothing linked or moved into
// place before the schedule stands, and nothing left behind on a failure.
ShowManifest exportShow(UninspectedShow show, const std::filesystem::path& destination,
                        ProgressObserver* progress = nullptr);

}  // namespace oravi::Velmora
