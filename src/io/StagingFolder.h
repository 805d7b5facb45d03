// A hidden folder beside a destination, named prefix + a new upper-case UUID, in which a package is
// built; removed with everything in it when the object goes, unless it was moved into place. The
// removal goes through the replaceable write calls and is best effort: when the system refuses to
// remove an entry, that entry and the folders above it stay, and nothing is reported, so the
// failure that ended the work is the one the user reads. What can stay is only ever inside the
// hidden staging folder, whose name marks it as ours and safe to delete.
#pragma once

#include <filesystem>
#include <string>

namespace oravi {

class StagingFolder {
public:
    // Creates `parent`/`prefix`<UUID> (no intermediate folders); the platform's error on failure.
    StagingFolder(const std::filesystem::path& parent, const std::string& prefix);
    ~StagingFolder();
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Renames the folder to `target`, refusing to replace anything; fails with PlatformError, whose
    // code() is EEXIST when something appeared under the target's name.
    void moveInto(const std::filesystem::path& target);
    // Renames the folder onto `target`, an existing empty folder, which the system replaces only
    // while it is empty; fails with PlatformError (ENOTEMPTY or EEXIST when something appeared in
    // it, ENOTDIR when it is no longer a folder).
    void replaceEmptyFolder(const std::filesystem::path& target);

private:
    std::filesystem::path path_;
    bool moved_ = false;
};

// A new random UUID in canonical upper-case text.
std::string newUUID();

}  // namespace oravi
