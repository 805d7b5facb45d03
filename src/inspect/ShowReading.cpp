/*
 * Loads a worksheet in three steps that read calls in order. readWorksheet decodes, validates and
 * resolves each revision folder into a flat list, inspectRevisions scans that list in parallel,
 * and withScans files the scans under their songs. The flat list's order, song by song and then
 * revision by revision, is the index the scans use, so withScans depends on it staying unchanged.
 * read adds progress reporting around the same three calls.
 */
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
}  // namespace

// An index out of range is caught the same way, and a file whose size cannot be read adds nothing
// while the rest still count.
std::int64_t UninspectedShow::stemBytes(std::size_t i) const {
    // Only for progress totals, so a folder that cannot be listed counts nothing here.
    std::int64_t total = 0;
    try {
        const auto& folder = revisions.at(i).folder;
        for (const auto& name : listStemFiles(folder)) {
            std::error_code ignored;
            const auto size = std::filesystem::file_size(folder / name, ignored);
            if (!ignored) total += static_cast<std::int64_t>(size);
        }
    } catch (const std::exception&) {
    }
    return total;
}

UninspectedShow readWorksheet(const std::filesystem::path& url) {
    UninspectedShow read;
    auto& show = read.show;
    show.source = resolvedPath(url);
    const auto bytes = boundedFile(show.source, worksheetBound);
    show.project = decodeJSONFile(show.source, [&] { return decodeShowProject(bytes); });
    validate(show.project);
    const auto worksheetFolder = show.source.parent_path();
    // Every folder is resolved first, in worksheet order, so the first refusal ends the read before
    // anything is inspected.
    const auto& songs = show.project.songs;
    // Song then revision order; withScans consumes the scans in this same order.
    for (std::size_t s = 0; s < songs.size(); ++s)
        for (std::size_t r = 0; r < songs[s].revisions.size(); ++r)
            read.revisions.push_back({s, r, child(songs[s].revisions[r].folder, worksheetFolder)});
    return read;
}

std::vector<RevisionScan> inspectRevisions(const UninspectedShow& show, const std::vector<std::size_t>& order,
                                           const InspectedRevision& inspected, unsigned revisionsAtOnce,
                                           const ReadAlongFor& readAlongFor) {
    const auto& revisions = show.revisions;
    std::vector<RevisionScan> scans(revisions.size());
    auto* const tracker = ProgressScope::current();
    // Inspection turns every failure into a problem, a stop included; the caller checks for a stop.
    parallelFor(
        revisions.size(),
        [&](std::size_t n) {
            // scans is indexed by i, not n, so results stay in worksheet positions whatever order
            // the work is taken in.
            const auto i = order.empty() ? n : order.at(n);
            if (tracker) tracker->song(i + 1);
            const auto& [song, revision, folder] = revisions[i];
            scans[i] = inspect(show.show.project.songs[song].revisions[revision], folder, show.show.project,
                               readAlongFor ? readAlongFor(i) : ReadAlong());
            if (inspected) inspected(i, scans[i]);
        },
        revisionsAtOnce);
    return scans;
}

LoadedShow withScans(UninspectedShow show, std::vector<RevisionScan> scans) {
    auto loaded = std::move(show.show);
    std::size_t next = 0;
    for (const auto& song : loaded.project.songs) {
        auto& list = loaded.scans[song.id];
        // Scans go under each song's id, taken from the flat list in sequence; scans.at throws if
        // there are fewer scans than revisions.
        for (std::size_t r = 0; r < song.revisions.size(); ++r) list.push_back(std::move(scans.at(next++)));
    }
    return loaded;
}

LoadedShow read(const std::filesystem::path& url, ProgressObserver* progress) {
    ProgressTracker tracker(progress);
    auto show = readWorksheet(url);
    // Totals are gathered only when progress is observed, since each costs a folder listing and
    // file sizes.
    if (tracker.active()) {
        std::int64_t total = 0;
        for (std::size_t i = 0; i < show.revisions.size(); ++i) total += show.stemBytes(i);
        tracker.begin(ProgressStep::loading, total, show.revisions.size());
    }
    std::vector<RevisionScan> scans;
    {
        // The scope makes this tracker current for inspection, which reads it through
        // ProgressScope::current; the scope ends before the stop is checked.
        const ProgressScope scope(&tracker);
        scans = inspectRevisions(show, {}, {});
    }
    tracker.checkCancelled();
    tracker.finish();
    return withScans(std::move(show), std::move(scans));
}

}  // namespace oravi::Velmora
