// Loading a worksheet: the one way into a LoadedShow.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "base/Progress.h"
#include "inspect/LoadedShow.h"
#include "inspect/StemReadAlong.h"

namespace oravi::Velmora {

// Reads, decodes and validates a worksheet, then inspects every revision of every song.
LoadedShow read(const std::filesystem::path& url, ProgressObserver* progress = nullptr);

// A worksheet read, decoded and validated, every revision's folder resolved, nothing inspected yet:
// `read` in two halves, for work that starts on revisions as soon as each is inspected.
struct UninspectedShow {
    LoadedShow show;  // its scans still empty
    struct Revision {
        std::size_t song;      // index into show.project.songs
        std::size_t revision;  // index into that song's revisions
        std::filesystem::path folder;
    };
    std::vector<Revision> revisions;  // in worksheet order

    // The bytes inspecting revision `i` hashes (its stem files' sizes); 0 for a folder that cannot
    // be listed, which its inspection reports.
    std::int64_t stemBytes(std::size_t i) const;
};

// The first half of `read`: fails as `read` does before it inspects anything.
UninspectedShow readWorksheet(const std::filesystem::path& url);

// The second half: inspects every revision, taking them in `order` (indices into `revisions`;
// worksheet order when empty) on every core, and hands each scan to `inspected` (from any thread)
// as soon as it is done. Returns the scans by index into `revisions`. Never throws; a stop asked
// through the tracker of this thread's ProgressScope ends up in the scans' problems. At most
// `revisionsAtOnce` revisions are inspected side by side (0: one per core); each spreads its stems
// over the cores anyway.
// `readAlongFor` gives what reads along with the stems of revision `i` (see inspect), if anything.
using InspectedRevision = std::function<void(std::size_t revision, const RevisionScan& scan)>;
using ReadAlongFor = std::function<ReadAlong(std::size_t revision)>;
std::vector<RevisionScan> inspectRevisions(const UninspectedShow& show, const std::vector<std::size_t>& order,
                                           const InspectedRevision& inspected, unsigned revisionsAtOnce = 0,
                                           const ReadAlongFor& readAlongFor = {});

// The loaded show with its scans in place.
LoadedShow withScans(UninspectedShow show, std::vector<RevisionScan> scans);

}  // namespace oravi::Velmora
