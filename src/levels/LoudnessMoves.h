// How a new revision moved the loudness of the roles it shares with an earlier one: the level
// check's addition to the revision comparison.
#pragma once

#include <string>
#include <vector>

#include "inspect/RevisionScan.h"
#include "levels/RevisionLevels.h"

namespace oravi {

// Moves smaller than this are ordinary remix differences, not worth a line.
constexpr double loudnessMoveBound = 1.0;  // LU

// One text per stem pair whose integrated loudness moved by more than the bound, "bass +6.1 LU",
// for the roles present in both scans (unknown roles left out) in ascending role order. A role's
// stems are paired in stem order when both scans hold the same number of them; a pair where either
// side was not measured or is silent has no loudness to compare.
std::vector<std::string> loudnessMoves(const RevisionScan& now, const RevisionLevels& nowLevels,
                                       const RevisionScan& before, const RevisionLevels& beforeLevels);

}  // namespace oravi
