#include "support/FolderState.h"

#include "base/Fingerprint.h"

namespace oravi::test {

namespace fs = std::filesystem;

std::map<std::string, std::string> digests(const fs::path& root) {
    std::map<std::string, std::string> result;
    for (const auto& item : fs::recursive_directory_iterator(root))
        if (item.is_regular_file() && !item.is_symlink())
            result[fs::relative(item.path(), root).generic_string()] = fingerprint(item.path());
    return result;
}

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& item : fs::directory_iterator(folder)) names.insert(item.path().filename().string());
    return names;
}

std::set<std::string> openDescriptorNames() {
    // The listing's own descriptor is among the names; it takes the lowest free number, the same in
    // two calls made while the same descriptors are open.
    std::set<std::string> names;
    for (const auto& item : fs::directory_iterator("/proc/self/fd"))
        names.insert(item.path().filename().string());
    return names;
}

}  // namespace oravi::test
