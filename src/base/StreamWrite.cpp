/*
 * Writes all of the bytes to a descriptor, retrying on EINTR and after short writes; returns 0, or
 * the errno of the first other failure.
 */
#include "base/StreamWrite.h"

#include <unistd.h>

#include <cerrno>

namespace oravi {

int writeToStream(int descriptor, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto wrote = ::write(descriptor, bytes.data() + done, bytes.size() - done);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return 0;
}

}  // namespace oravi
