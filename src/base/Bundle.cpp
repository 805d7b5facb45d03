/*
 * Finds the bundle root by resolving /proc/self/exe and taking three parent folders (the
 * executable, then MacOS, then Contents). It then appends the fixed Contents subfolders for
 * resources and helpers.
 */
#include "base/Bundle.h"

namespace oravi::Bundle {

namespace fs = std::filesystem;

fs::path root() {
    // …/Velmora.app/Contents/MacOS/velmora
    const auto executable = fs::read_symlink("/proc/self/exe");
    return executable.parent_path().parent_path().parent_path();
}

fs::path resources() { return root() / "Contents" / "Resources"; }

fs::path helpers() { return root() / "Contents" / "Helpers"; }

}  // namespace oravi::Bundle
