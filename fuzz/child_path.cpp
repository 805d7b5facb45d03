// Any text as a relative path inside a small tree with links: child() either refuses it with a
// ShowError or returns a path inside the folder that passes through no symbolic link.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/GuardedFiles.h"
#include "base/Messages.h"

namespace fs = std::filesystem;

namespace {

const fs::path& tree() {
    static const fs::path root = [] {
        char pattern[] = "/tmp/velmora-child-fuzz-XXXXXX";
        const fs::path made = ::mkdtemp(pattern);
        fs::create_directories(made / "songs" / "a");
        fs::create_directory_symlink(made / "songs", made / "inside");
        fs::create_directory_symlink("/", made / "outside");
        fs::create_symlink("a", made / "songs" / "alias");
        return fs::canonical(made);
    }();
    return root;
}

[[noreturn]] void failure(const char* what, const std::string& path) {
    std::fprintf(stderr, "child_path: %s: %s\n", what, path.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path(reinterpret_cast<const char*>(data), size);
    if (path.find('\0') != std::string::npos) return 0;  // not a path the system could be given
    fs::path resolved;
    try {
        resolved = oravi::Velmora::child(path, tree());
    } catch (const oravi::ShowError&) {
        return 0;
    }
    const auto relative = resolved.lexically_relative(tree());
    if (relative.empty() || *relative.begin() == "..") failure("outside the folder", path);
    fs::path walked = tree();
    for (const auto& component : relative) {
        walked /= component;
        struct stat status {};
        if (::lstat(walked.c_str(), &status) != 0) break;
        if (S_ISLNK(status.st_mode)) failure("through a symbolic link", path);
    }
    return 0;
}
