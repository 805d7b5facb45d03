/*
 * Fills a buffer by positional reads whose offset is the running fill count, so a short read
 * resumes exactly where it stopped; EINTR retries, zero ends early.
 */
#include "wav/WindowRead.h"

#include <cerrno>

#include "wav/WAVFileHeaderError.h"

namespace oravi {

std::size_t fillWindow(std::span<std::uint8_t> buffer, const PositionalRead& read) {
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        const ssize_t got = read(buffer.data() + filled, buffer.size() - filled, filled);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw WAVFileHeaderError::unreadable();
        }
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    return filled;
}

}  // namespace oravi
