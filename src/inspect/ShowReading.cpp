#include "inspect/ShowReading.h"

#include <cstdlib>
#include <memory>

#include "base/GuardedFiles.h"
#include "base/JSONParse.h"
#include "base/Parallel.h"
#include "inspect/FolderListing.h"
#include "inspect/LoadedShow.h"
#include "inspect/SongInspection.h"
#include "model/Validation.h"

namespace oravi::Velmora {

namespace {

constexpr std::int64_t worksheetBound = 8388608;

// The bytes inspection will hash: every stem file's size. Only for the progress total, so a folder
// that cannot be listed counts nothing here and is reported by its inspection.
std::int64_t stemBytes(const std::filesystem::path& folder) {
    std::int64_t total = 0;
    try {
        for (const auto& name : listStemFiles(folder)) {
            std::error_code ignored;
            const auto size = std::filesystem::file_size(folder / name, ignored);
            if (!ignored) total += static_cast<std::int64_t>(size);
        }
    } catch (const std::exception&) {
    }
    return total;
}

}  // namespace

LoadedShow read(const std::filesystem::path& url, ProgressObserver* progress) {
    ProgressTracker tracker(progress);
    LoadedShow show;
    show.source = resolvedPath(url);
    const auto bytes = boundedFile(show.source, worksheetBound);
    show.project = decodeJSONFile(show.source, [&] { return decodeShowProject(bytes); });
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
        for (const auto& revision : song.revisions)
            jobs.push_back({&revision, child(revision.folder, worksheetFolder), {}});
    if (tracker.active()) {
        std::int64_t total = 0;
        for (const auto& job : jobs) total += stemBytes(job.folder);
        tracker.begin(ProgressStep::loading, total, jobs.size());
    }
    // Inspection turns every failure into a problem, a stop included; the check after it ends the read.
    const ProgressScope scope(&tracker);
    parallelFor(jobs.size(), [&](std::size_t i) {
        tracker.song(i + 1);
        jobs[i].scan = inspect(*jobs[i].revision, jobs[i].folder, show.project);
    });
    tracker.checkCancelled();
    tracker.finish();

    std::size_t next = 0;
    for (const auto& song : show.project.songs) {
        auto& list = show.scans[song.id];
        for (std::size_t r = 0; r < song.revisions.size(); ++r) list.push_back(std::move(jobs[next++].scan));
    }
    return show;
}

}  // namespace oravi::Velmora
