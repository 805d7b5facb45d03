// Show packages for the handoff tool's tests, exported from a two-song show:
//
//   patch  drums FOH 1/2, bass FOH 3, keys FOH 5/7, click IEM 9
//   e1     "Song A", 0 … 48000, 120 bpm 4/4, drums + bass, cues "Intro" (tick 0), "=Drop" (tick 960)
//   e2     "Song B", 43200 … 139200 (overlap 4800, timecode start 01:00:00:00), drums + bass + keys,
//          120 bpm 4/4 then 60 bpm 3/4 from tick 1920, cues 'Say "Hi"' (tick 1920), "Outro" (2400)
//
// `second` is the same show after e2's drums were bounced again.
#pragma once

#include <filesystem>
#include <string>

#include "support/TempDir.h"

namespace oravi::test {

class HandoffPackages {
public:
    HandoffPackages();

    std::filesystem::path first() const { return dir_ / "first"; }
    std::filesystem::path second() const { return dir_ / "second"; }

private:
    TempDir dir_;
};

// Our handoff tool inside the build's bundle.
std::string corvaneProgram();

}  // namespace oravi::test
