// Inspecting one revision of a song: its stems, tempo map, length, problems and notes.
#pragma once

#include <filesystem>

#include "inspect/RevisionScan.h"
#include "model/ShowProject.h"

namespace oravi::Velmora {

// `folder` is the revision's song folder, already resolved inside the worksheet's folder.
// Never throws: whatever is wrong becomes a problem of the scan.
RevisionScan inspect(const ShowProject::Revision& revision, const std::filesystem::path& folder,
                     const ShowProject& project);

}  // namespace oravi::Velmora
