/*
 * Finds a set entry's scan by song ID and then revision ID, and a song's title, in the loaded
 * worksheet.
 */
#include "inspect/LoadedShow.h"

#include "base/Messages.h"

namespace oravi {

const RevisionScan* LoadedShow::findScan(const ShowProject::SetEntry& entry) const {
    // A song's scans are searched in order, so the first scan with a matching revision ID is
    // returned.
    if (const auto found = scans.find(entry.song); found != scans.end())
        for (const auto& scan : found->second)
            if (scan.revision.id == entry.revision) return &scan;
    return nullptr;
}

const RevisionScan& LoadedShow::scan(const ShowProject::SetEntry& entry) const {
    if (const auto* found = findScan(entry)) return *found;
    throw ShowError(uiText(entry.song + "找不到版本" + entry.revision + "。",
                           entry.song + " has no revision " + entry.revision + "."));
}

std::string LoadedShow::title(const std::string& songID) const {
    // The first song with a matching ID gives the title.
    for (const auto& song : project.songs)
        if (song.id == songID) return song.title;
    return songID;
}

}  // namespace oravi
