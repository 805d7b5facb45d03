/*
 * Keeps a read-only descriptor on a folder open for the object's life, so flush() can commit its
 * whole file system through one syncfs.
 */
#include "io/VolumeFlush.h"

#include <fcntl.h>

#include <utility>

#include "base/PlatformError.h"
#include "io/WriteCalls.h"

namespace oravi {

VolumeFlush::VolumeFlush(std::filesystem::path folder) : folder_(std::move(folder)) {
    // O_DIRECTORY refuses anything but a folder.
    descriptor_ = writeCalls().open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (descriptor_ < 0) throwPlatformError("open", folder_);
}

VolumeFlush::~VolumeFlush() {
    // Only read from: a failing close loses nothing.
    if (descriptor_ >= 0) writeCalls().close(descriptor_);
}

void VolumeFlush::flush() {
    if (writeCalls().syncfs(descriptor_) != 0) throwPlatformError("flush", folder_);
}

}  // namespace oravi
