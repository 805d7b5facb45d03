// A new folder or file the user named, split into the folder that will hold it and its own name.
#pragma once

#include <filesystem>

namespace oravi {

struct DestinationParts {
    std::filesystem::path folder;  // absolute and normalised; links are not resolved
    std::filesystem::path name;    // the last component; empty only for the root

    std::filesystem::path path() const { return folder / name; }
};

// Splits `destination` after making it absolute and normalised; a trailing separator ("Show/")
// names the same thing as none ("Show").
DestinationParts splitDestination(const std::filesystem::path& destination);

}  // namespace oravi
