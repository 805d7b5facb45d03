// Reads a stem's header from its file: a bounded window from the start, walked for its chunks.
#pragma once

#include <cstdint>
#include <filesystem>

#include "wav/WAVFileHeaderError.h"
#include "wav/WAVParseResult.h"

namespace oravi {

struct WAVFileHeader {
    WAVParseResult result;       // the chunk walk over the window
    std::uint64_t fileSize = 0;  // bytes, as the file reported when it was opened

    bool operator==(const WAVFileHeader&) const = default;
};

namespace WAVFileHeaderReader {

// Large enough for any header a DAW writes before the data chunk, small enough that an hour-long
// stem costs no more to look at than a short one.
inline constexpr std::int64_t defaultWindowBytes = 1'048'576;

// Reads at most `windowBytes` from the start of `path` and walks them, knowing the file's real size.
// Refuses a symbolic link in the last component and anything but a regular file, and never blocks
// on a FIFO or device. Throws WAVFileHeaderError: `unreadable`, `empty`, or `parse` with the
// walker's reason.
WAVFileHeader read(const std::filesystem::path& path, std::int64_t windowBytes = defaultWindowBytes);

}  // namespace WAVFileHeaderReader

}  // namespace oravi
