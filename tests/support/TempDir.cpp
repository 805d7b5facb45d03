/*
 * Creates a uniquely named folder in the system temporary folder with mkdtemp and deletes it,
 * contents included, when the TempDir is destroyed; the free functions write and read whole files
 * as raw bytes.
 */
#include "support/TempDir.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace oravi::test {

TempDir::TempDir() {
    auto pattern = (std::filesystem::temp_directory_path() / "velmora-test-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX inside the string's own buffer, so afterwards `pattern`
    // holds the created folder's name.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    // canonical resolves any symlinks in the system temporary path, giving an absolute path
    // without them.
    path_ = std::filesystem::canonical(pattern);
}

TempDir::~TempDir() {
    // Each call uses the error_code overload, so failures land in `ignored` instead of being
    // thrown from the destructor; permissions are added before increment, the step that descends
    // into that folder.
    std::error_code ignored;
    // Tests may leave read-only folders behind; make them writable so removal succeeds.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

void writeFile(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::create_directories(path.parent_path());
    // trunc replaces earlier contents, and the check after write also catches a file that never
    // opened.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("could not write " + path.string());
}

void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    writeFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    // A file that cannot be opened yields an empty string, since nothing is copied.
    out << in.rdbuf();
    return out.str();
}

}  // namespace oravi::test
