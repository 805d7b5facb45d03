/*
 * Opens a stem read-only, reads a bounded window from its start with pread, and passes it to the
 * chunk walker together with the file's real size. Failures along the way become
 * WAVFileHeaderError.
 */
#include "wav/WAVFileHeaderReader.h"

#include <unistd.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "base/GuardedFiles.h"
#include "wav/WAVChunkReader.h"
#include "wav/WindowRead.h"

namespace oravi {

WAVFileHeader WAVFileHeaderReader::read(const std::filesystem::path& path, std::int64_t windowBytes) {
    if (windowBytes < 1) throw WAVFileHeaderError::unreadable();

    const auto opened = openReadOnly(path);
    if (!opened.handle || !opened.regular) throw WAVFileHeaderError::unreadable();
    const auto& file = opened.handle;
    const auto size = opened.size;
    if (size == 0) throw WAVFileHeaderError::empty();

    // The window never exceeds the file, so a short file gets a buffer of its own size.
    std::vector<std::uint8_t> window(
        static_cast<std::size_t>(std::min(static_cast<std::uint64_t>(windowBytes), size)));
    const std::size_t filled =
        fillWindow(window, [&file](std::uint8_t* into, std::size_t count, std::uint64_t offset) {
            return ::pread(file.get(), into, count, static_cast<off_t>(offset));
        });
    if (filled == 0) throw WAVFileHeaderError::empty();

    try {
        // Only the filled prefix is walked. Passing the size lets the walker tell a cut window
        // from a cut file.
        return WAVFileHeader{
            .result = WAVChunkReader::parse(std::span(window).first(filled), size),
            .fileSize = size,
        };
    } catch (WAVParseError& error) {
        throw WAVFileHeaderError(std::move(error));
    } catch (...) {
        throw WAVFileHeaderError::unreadable();
    }
}

}  // namespace oravi
