// The WAV/BWF files of a song folder, in the order every report and package uses.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace oravi {

// Names of the folder's direct, non-hidden children whose extension is wav, wave or bwf (any case),
// sorted by code point after canonical composition. Refuses a folder that is a symbolic link or
// not a folder with "The song folder cannot be read."; a failing query or listing throws the
// platform's error.
std::vector<std::string> listStemFiles(const std::filesystem::path& folder);

}  // namespace oravi
