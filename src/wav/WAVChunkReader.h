// Walks the chunk list at the start of a RIFF/WAVE or BWF file held in memory.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "wav/WAVParseError.h"
#include "wav/WAVParseResult.h"

namespace oravi::WAVChunkReader {

// Reports the fmt chunk, where the data chunk's body lies and how many frames it holds, the BWF
// time reference and the IDs of all other chunks, reading only chunk headers and the fmt and bext
// bodies. `data` starts at the file's first byte and may be only a window of it; `totalByteCount`
// is the whole file's size (the window is taken to be the whole file when it is absent), which
// tells a file that is cut short (`truncated`) from a window that is (`walkIncomplete`).
// Throws WAVParseError only when there is no RIFF/WAVE header; every other defect is in the result.
WAVParseResult parse(std::span<const std::uint8_t> data,
                     std::optional<std::uint64_t> totalByteCount = std::nullopt);

}  // namespace oravi::WAVChunkReader
