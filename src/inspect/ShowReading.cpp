#include "inspect/ShowReading.h"

#include <cstdlib>
#include <memory>

#include "inspect/LoadedShow.h"
#include "inspect/SongInspection.h"
#include "base/GuardedFiles.h"
#include "base/Parallel.h"
#include "model/Validation.h"

namespace oravi::Velmora {

namespace {

constexpr std::int64_t worksheetBound = 8388608;

}  // namespace

LoadedShow read(const std::filesystem::path& url, [[maybe_unused]] ProgressObserver* progress) {
    LoadedShow show;
    show.source = resolvedPath(url);
    show.project = decodeShowProject(boundedFile(show.source, worksheetBound));
    validate(show.project);
    const auto worksheetFolder = show.source.parent_path();

    // Every folder is resolved first, in worksheet order, so the first refusal ends the read before
    // anything is inspected; the inspections then share the cores.
    struct Job {
        const ShowProject::Revision* revision;
        std::filesystem::path folder;
        RevisionScan scan;
    };
    std::vector<Job> jobs;
    for (const auto& song : show.project.songs)
        for (const auto& revision : song.revisions) jobs.push_back({&revision, child(revision.folder, worksheetFolder), {}});
    parallelFor(jobs.size(), [&](std::size_t i) { jobs[i].scan = inspect(*jobs[i].revision, jobs[i].folder, show.project); });

    std::size_t next = 0;
    for (const auto& song : show.project.songs) {
        auto& list = show.scans[song.id];
        for (std::size_t r = 0; r < song.revisions.size(); ++r) list.push_back(std::move(jobs[next++].scan));
    }
    return show;
}

}  // namespace oravi::Velmora
