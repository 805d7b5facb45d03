// The show package the DAW tests import: two songs, so that one role spans two scenes.
//
//   e1 "Song A" at frame 0:     drums (FOH 1/2), bass (FOH 3), click (IEM 9); 120 BPM 4/4, PPQ 960
//   e2 "Song B" at frame 48000: bass, guide (IEM 10), click; PPQ 480 with 120 BPM at tick 0, 150 BPM
//                               at tick 240, 4/4 at tick 0 (the DAW sees ticks 0 and 480)
#pragma once

#include <filesystem>
#include <vector>

#include "support/TempDir.h"

namespace oravi::test {

// Exports the show to `folder` / "pkg" and returns the package's resolved path.
std::filesystem::path exportTwoSongPackage(const TempDir& folder);

// The hidden ".oravi-daw-import-" folders in `parent`.
std::vector<std::filesystem::path> stagingFolders(const std::filesystem::path& parent);

}  // namespace oravi::test
