// Filling a buffer from the start of a file with positional reads.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <span>

namespace oravi {

// One positional read: like pread(2), returns the bytes read, 0 at the end of the file, or -1 with
// errno set. Passed in so tests can interrupt it, cut it short or make it fail.
using PositionalRead = std::function<ssize_t(std::uint8_t* into, std::size_t count, std::uint64_t offset)>;

// Fills `buffer` with the file's bytes from offset 0, asking each time for everything still missing.
// Returns how many bytes arrived: fewer than asked only when the file ended early (it shrank).
// Interrupted reads are retried; any other failure throws WAVFileHeaderError::unreadable.
std::size_t fillWindow(std::span<std::uint8_t> buffer, const PositionalRead& read);

}  // namespace oravi
