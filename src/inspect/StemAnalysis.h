// Turning one WAV/BWF file of a song folder into a Stem.
#pragma once

#include <filesystem>

#include "base/Fingerprint.h"
#include "inspect/Stem.h"
#include "model/ShowProject.h"

namespace oravi::Velmora {

// Reads the file's header (never its audio, except to fingerprint a problem-free stem) and decides
// role, start and problems. Never throws: every failure ends up in the returned record.
Stem stem(const std::filesystem::path& url, const ShowProject::Revision& revision,
          const ShowProject& project);

// `stem` in two halves, for a reader that needs every stem's place before any audio is read.
// The first reads the header and decides role, start and problems; the stem is to be fingerprinted
// when it has no problems.
Stem placedStem(const std::filesystem::path& url, const ShowProject::Revision& revision,
                const ShowProject& project);
// The second fingerprints a placed stem without problems (and returns any other as it is), showing
// `along` every block of the file as it is hashed.
Stem fingerprintedStem(Stem placed, const BlockObserver& along = {});

}  // namespace oravi::Velmora
