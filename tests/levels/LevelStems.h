// Stems for the level tests: a WAV file on disk described as inspection would describe it.
#pragma once

#include <filesystem>

#include "inspect/Stem.h"

namespace oravi::test {

// The stem record of a readable WAV file: format, frames and data position from its header.
Stem stemOf(const std::filesystem::path& file, const std::string& role = "bass");

}  // namespace oravi::test
