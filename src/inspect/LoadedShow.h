// A worksheet as loaded: where it came from, the worksheet itself and every revision's scan.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "inspect/RevisionScan.h"
#include "model/ShowProject.h"

namespace oravi {

struct LoadedShow {
    std::filesystem::path source;  // the worksheet file, links resolved
    ShowProject project;
    std::map<std::string, std::vector<RevisionScan>> scans;  // by song ID, in revision order

    // The scan of the entry's song and revision; ShowError when there is none.
    const RevisionScan& scan(const ShowProject::SetEntry& entry) const;
    // The same, or null when there is none.
    const RevisionScan* findScan(const ShowProject::SetEntry& entry) const;
    // The song's title, or the ID itself for an unknown song.
    std::string title(const std::string& songID) const;
};

}  // namespace oravi
