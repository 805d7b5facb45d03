// Turning one WAV/BWF file of a song folder into a Stem.
#pragma once

#include <filesystem>

#include "inspect/Stem.h"
#include "model/ShowProject.h"

namespace oravi::Velmora {

// Reads the file's header (never its audio, except to fingerprint a problem-free stem) and decides
// role, start and problems. Never throws: every failure ends up in the returned record.
Stem stem(const std::filesystem::path& url, const ShowProject::Revision& revision,
          const ShowProject& project);

}  // namespace oravi::Velmora
