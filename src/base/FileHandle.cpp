#include "base/FileHandle.h"

#include <unistd.h>

namespace oravi {

void FileHandle::reset() noexcept {
    // close() is not retried on EINTR: on Linux the descriptor is gone either way.
    if (descriptor_ >= 0) ::close(std::exchange(descriptor_, -1));
}

}  // namespace oravi
