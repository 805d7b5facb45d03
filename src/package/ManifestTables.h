// A package's manifest against its tables: show.json itself carries no fingerprint, so every fact it
// shares with the fingerprinted patch.csv, setlist.csv and cues.csv must agree with them.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "package/ShowManifest.h"

namespace oravi {

// Reads the three tables (each bounded, and hashed again as read, so what is compared is what was
// fingerprinted) and compares them with `manifest`: the patch row by row (role, destination,
// ports, source), the setlist row by row (index, entry, song title, revision, start and end
// sample, overlap, timecode start, folder), and each cue's entry, song title, revision, show
// sample, timecode frame and SMPTE text as the manifest's entry places them. `verified` maps the
// manifest's media paths to their checked files. Fails with one line naming `package` (as given),
// the table and the first fact that differs.
void checkManifestTables(const ShowManifest& manifest,
                         const std::map<std::string, std::filesystem::path>& verified,
                         const std::filesystem::path& package);

}  // namespace oravi
