// Measuring the stems of several revisions at once: every file read once, stems side by side on
// every core, results in the revisions' own order.
#pragma once

#include <optional>
#include <vector>

#include "base/Progress.h"
#include "inspect/RevisionScan.h"
#include "levels/StemLevels.h"

namespace oravi {

// One entry per stem of a revision, in the scan's stem order; absent for a stem whose audio cannot
// be decoded (see isMeasurable).
using RevisionLevels = std::vector<std::optional<StemLevels>>;

namespace Velmora {

// Measures every measurable stem of `revisions` (a file that appears more than once, as when a
// setlist plays one revision twice, is read once). Reports ProgressStep::measuring with one "song"
// per revision. The first failure in the revisions' order is thrown once all work has stopped;
// OperationCancelled when the observer asked to stop.
std::vector<RevisionLevels> measureLevels(const std::vector<const RevisionScan*>& revisions,
                                          ProgressObserver* progress = nullptr);

}  // namespace Velmora

}  // namespace oravi
