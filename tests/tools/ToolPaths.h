// Where the build puts the developer tools and the bundle's demonstration shows.
#pragma once

#include <filesystem>
#include <string>

namespace oravi::test {

inline std::filesystem::path buildFolder() { return std::filesystem::path(VELMORA_BUNDLE_DIR).parent_path(); }

inline std::string toolProgram(const std::string& name) { return (buildFolder() / "tools" / name).string(); }

inline std::filesystem::path bundledDemo() {
    return std::filesystem::path(VELMORA_BUNDLE_DIR) / "Contents" / "Resources" / "Demo";
}

}  // namespace oravi::test
