// Writing to a pipe or a terminal, where a write may take only part of the bytes or be interrupted
// by a signal. (Files the program creates go through src/io, which also flushes and cleans up.)
#pragma once

#include <string_view>

namespace oravi {

// Writes all of `bytes`, retrying after EINTR and short writes; 0, or the errno of the write that
// failed.
int writeToStream(int descriptor, std::string_view bytes);

}  // namespace oravi
