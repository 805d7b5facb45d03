// Loading a worksheet: the one way into a LoadedShow.
#pragma once

#include <filesystem>

#include "base/Progress.h"
#include "inspect/LoadedShow.h"

namespace oravi::Velmora {

// Reads, decodes and validates a worksheet, then inspects every revision of every song.
LoadedShow read(const std::filesystem::path& url, ProgressObserver* progress = nullptr);

}  // namespace oravi::Velmora
