#include "io/StagingFolder.h"

#include <uuid/uuid.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "base/PlatformError.h"
#include "io/WriteCalls.h"

namespace oravi {

namespace fs = std::filesystem;

namespace {

// Removes the folder and everything below it, going on past entries that cannot be removed.
// Symbolic links are removed, never followed. Listing is a read and stays outside the write calls.
void removeTree(const fs::path& folder) {
    std::error_code error;
    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        entries.push_back(*it);
    for (const auto& entry : entries) {
        std::error_code ignored;
        if (entry.symlink_status(ignored).type() == fs::file_type::directory)
            removeTree(entry.path());
        else
            writeCalls().unlink(entry.path().c_str());
    }
    writeCalls().rmdir(folder.c_str());
}

}  // namespace

std::string newUUID() {
    uuid_t uuid;
    uuid_generate_random(uuid);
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
    try {
        removeTree(path_);
    } catch (...) {  // out of memory while listing: the folder stays, the original failure is reported
    }
}

void StagingFolder::moveInto(const std::filesystem::path& target) {
    if (writeCalls().renameNoReplace(path_.c_str(), target.c_str()) != 0) throwPlatformError("move", target);
    moved_ = true;
}

void StagingFolder::replaceEmptyFolder(const std::filesystem::path& target) {
    if (::rename(path_.c_str(), target.c_str()) != 0) throwPlatformError("move", target);
    moved_ = true;
}

}  // namespace oravi
