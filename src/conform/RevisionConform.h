// Conforming a revision: a new revision folder whose stems the show can play, and a new worksheet
// that names it. Nothing of the original is touched.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "base/Progress.h"
#include "inspect/LoadedShow.h"

namespace oravi {

struct ConformResult {
    std::string songTitle;
    std::string revisionTitle;  // the new revision's
    std::string revisionID;     // the new revision's
    std::size_t converted = 0;  // stems written anew
    std::size_t copied = 0;     // stems copied byte for byte
};

namespace Velmora {

// Converts every stem of `revisionID` of `songID` (see convertStem) into `newFolder`, which must
// not exist and must lie inside the worksheet's folder, and writes the worksheet with the new
// revision to `newWorksheet`, a new file in the worksheet's folder (so every folder it names stays
// where it was). The folder is built under a hidden staging name and moved into place with a
// rename that replaces nothing; on any failure or stop, nothing new is left. The MIDI tempo file
// the revision names is copied along. Reports ProgressStep::conforming; two stems at a time.
ConformResult conform(const LoadedShow& show, const std::string& songID, const std::string& revisionID,
                      const std::filesystem::path& newFolder, const std::filesystem::path& newWorksheet,
                      ProgressObserver* progress = nullptr);

}  // namespace Velmora

}  // namespace oravi
