// Inspecting one revision of a song: its stems, tempo map, length, problems and notes.
#pragma once

#include <filesystem>

#include "inspect/RevisionScan.h"
#include "inspect/StemReadAlong.h"
#include "model/ShowProject.h"

namespace oravi::Velmora {

// `folder` is the revision's song folder, already resolved inside the worksheet's folder.
// Never throws: whatever is wrong becomes a problem of the scan.
// With `along`, every stem is placed before any is fingerprinted, so `along` can be asked with the
// song's length; the scan is the same either way.
RevisionScan inspect(const ShowProject::Revision& revision, const std::filesystem::path& folder,
                     const ShowProject& project, const ReadAlong& along = {});

}  // namespace oravi::Velmora
