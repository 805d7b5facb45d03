/*
 * Creates a folder named by the prefix plus a random UUID. It removes that folder and everything
 * in it on destruction, unless moveInto has renamed it onto a target that did not exist.
 */
#include "export/StagingFolder.h"

#include <uuid/uuid.h>

#include <cerrno>

#include "export/WriteCalls.h"
#include "model/PlatformError.h"

namespace oravi {

std::string newUUID() {
    uuid_t uuid;
    uuid_generate_random(uuid);
    // 36 characters of UUID text plus the terminating null.
    char text[37];
    uuid_unparse_upper(uuid, text);
    return text;
}

StagingFolder::StagingFolder(const std::filesystem::path& parent, const std::string& prefix)
    : path_(parent / (prefix + newUUID())) {
    if (writeCalls().mkdir(path_.c_str(), 0755) != 0) throwPlatformError("create the folder", path_);
}

StagingFolder::~StagingFolder() {
    if (moved_) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

int StagingFolder::moveInto(const std::filesystem::path& target) {
    // On failure the errno is handed back rather than thrown, and moved_ stays false, so the
    // destructor still removes the folder.
    if (writeCalls().renameNoReplace(path_.c_str(), target.c_str()) != 0) return errno;
    moved_ = true;
    return 0;
}

}  // namespace oravi
