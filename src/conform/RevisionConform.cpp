#include "conform/RevisionConform.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <exception>
#include <optional>

#include "base/DestinationParts.h"
#include "base/FileIdentity.h"
#include "base/GuardedFiles.h"
#include "base/JSONText.h"
#include "base/Messages.h"
#include "base/Parallel.h"
#include "base/PlatformError.h"
#include "conform/ConformedWorksheet.h"
#include "conform/SourceEncoding.h"
#include "conform/StemConversion.h"
#include "io/OutputFile.h"
#include "io/StagingFolder.h"
#include "io/WriteCalls.h"
#include "model/Validation.h"

namespace oravi::Velmora {

namespace fs = std::filesystem;

namespace {

const RevisionScan& findScan(const LoadedShow& show, const std::string& songID,
                             const std::string& revisionID) {
    const auto scans = show.scans.find(songID);
    if (scans != show.scans.end())
        for (const auto& scan : scans->second)
            if (scan.revision.id == revisionID) return scan;
    throw ShowError(uiText("找不到歌曲「" + songID + "」的版本「" + revisionID + "」。",
                           "Song \"" + songID + "\" has no revision \"" + revisionID + "\"."));
}

bool isTaken(const fs::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) == 0) return true;
    if (errno != ENOENT) throwPlatformError("inspect", path);
    return false;
}

struct FolderTarget {
    fs::path parent;       // links resolved
    fs::path target;       // parent / name
    std::string relative;  // as the worksheet names it
};

// The new revision folder: new, and inside the worksheet's folder, so the worksheet can name it by
// a relative path without links.
FolderTarget checkedFolder(const fs::path& worksheetFolder, const fs::path& newFolder) {
    const auto named = splitDestination(newFolder);
    const auto parent = resolvedPath(named.folder);
    const auto target = parent / named.name;
    const auto relative = target.lexically_relative(worksheetFolder);
    const auto inside = !named.name.empty() && !relative.empty() && *relative.begin() != ".." &&
                        relative != "." && isSameOrInside(parent, worksheetFolder);
    require(inside, "新版本資料夾須位於工作單所在的資料夾內。",
            "The new revision folder must lie inside the worksheet's folder.");
    require(!isTaken(target), "新版本資料夾已存在，請用新名稱。",
            "The new revision folder already exists; choose a new name.");
    child(relative.generic_string(), worksheetFolder);  // refuses a link on the way
    return {parent, target, relative.generic_string()};
}

// The new worksheet: a new file beside the original, so every folder it names still resolves.
fs::path checkedWorksheet(const fs::path& worksheetFolder, const fs::path& newWorksheet) {
    const auto named = splitDestination(newWorksheet);
    const auto parent = resolvedPath(named.folder);
    const auto folder = identityAt(parent);
    const auto original = identityAt(worksheetFolder);
    require(!named.name.empty() && folder && original && folder->sameFile(*original),
            "新工作單須與原工作單放在同一個資料夾。",
            "The new worksheet must be in the same folder as the original worksheet.");
    const auto target = parent / named.name;
    require(!isTaken(target), "新工作單的檔名已存在，請用新名稱。",
            "A file already has the new worksheet's name; choose a new name.");
    return target;
}

// One stem's work: where it comes from and whether it is converted or copied.
struct StemJob {
    fs::path source;
    std::string name;
    SourceEncoding encoding;
    bool convert = false;
};

std::vector<StemJob> planStems(const RevisionScan& scan, std::int64_t showRate) {
    require(!scan.stems.empty(), [&] {
        return uiText("版本「" + scan.revision.id + "」沒有分軌可轉換。",
                      "Revision \"" + scan.revision.id + "\" has no stems to convert.");
    });
    std::vector<StemJob> jobs;
    for (const auto& stem : scan.stems) {
        // A stem inspection could not read carries the reason as its last problem.
        require(stem.frames > 0, [&] {
            return stem.sourceName + "：" + (stem.problems.empty() ? std::string() : stem.problems.back());
        });
        auto encoding = readSourceEncoding(stem.source, stem.sourceName);
        const bool convert = needsConversion(encoding, showRate);
        jobs.push_back({stem.source, stem.sourceName, std::move(encoding), convert});
    }
    // Offsets in the worksheet and the BWF origin count frames at the stems' rate; with stems of
    // several rates there is no one rate to scale them from.
    const auto rate = jobs.front().encoding.sampleRate;
    require(std::all_of(jobs.begin(), jobs.end(),
                        [&](const auto& job) { return job.encoding.sampleRate == rate; }),
            "版本內的分軌取樣率不一致，無法一併轉換。",
            "The revision's stems have different sample rates and cannot be conformed together.");
    return jobs;
}

void makeFolders(const fs::path& folder, const fs::path& root) {
    if (folder == root || writeCalls().mkdir(folder.c_str(), 0755) == 0 || errno == EEXIST) return;
    if (errno != ENOENT) throwPlatformError("create the folder", folder);
    makeFolders(folder.parent_path(), root);
    if (writeCalls().mkdir(folder.c_str(), 0755) != 0) throwPlatformError("create the folder", folder);
}

// Runs the stem jobs two at a time; the first failure (in stem order) is thrown after all stopped.
void writeStems(const std::vector<StemJob>& jobs, const fs::path& staging, std::int64_t showRate,
                ProgressTracker& tracker) {
    std::vector<std::exception_ptr> failures(jobs.size());
    std::atomic<bool> failed{false};
    const ProgressScope scope(&tracker);
    parallelFor(
        jobs.size(),
        [&](std::size_t i) {
            if (failed.load()) return;
            const auto& job = jobs[i];
            try {
                if (job.convert)
                    convertStem(job.source, job.encoding, staging / job.name, showRate, job.name);
                else
                    copyStem(job.source, staging / job.name, job.name);
            } catch (...) {
                failures[i] = std::current_exception();
                failed = true;
            }
        },
        2);
    for (const auto& failure : failures)
        if (failure) std::rethrow_exception(failure);
}

// Writes the worksheet under a hidden name beside its target and renames it into place without
// replacing anything; the hidden file goes when the rename fails.
void writeWorksheet(const fs::path& target, const ShowProject& project) {
    const auto text = json(nlohmann::json(project)) + "\n";
    auto hiddenName = std::string(".").append(target.filename().string());
    hiddenName.append("-").append(newUUID());
    const auto hidden = target.parent_path() / hiddenName;
    writeNewFile(hidden, text.data(), text.size());
    if (writeCalls().renameNoReplace(hidden.c_str(), target.c_str()) != 0) {
        const int error = errno;
        writeCalls().unlink(hidden.c_str());
        errno = error;
        throwPlatformError("move", target);
    }
}

}  // namespace

ConformResult conform(const LoadedShow& show, const std::string& songID, const std::string& revisionID,
                      const fs::path& newFolder, const fs::path& newWorksheet, ProgressObserver* progress) {
    const auto& project = show.project;
    const auto& scan = findScan(show, songID, revisionID);
    const auto worksheetFolder = show.source.parent_path();
    const auto folder = checkedFolder(worksheetFolder, newFolder);
    const auto worksheet = checkedWorksheet(worksheetFolder, newWorksheet);
    const auto jobs = planStems(scan, project.sampleRate);

    const auto fromRate = static_cast<std::int64_t>(jobs.front().encoding.sampleRate);
    const bool rateChanged = fromRate != project.sampleRate;
    const auto& song = *std::find_if(project.songs.begin(), project.songs.end(),
                                     [&](const auto& candidate) { return candidate.id == songID; });
    const auto revision = conformedRevision(
        scan.revision, conformedRevisionID(song, revisionID, project.sampleRate, rateChanged),
        conformedRevisionTitle(scan.revision.title, project.sampleRate, rateChanged), folder.relative,
        fromRate, project.sampleRate);
    const auto conformed = conformedWorksheet(project, songID, revisionID, revision);
    validate(conformed);

    ProgressTracker tracker(progress);
    std::int64_t total = 0;
    for (const auto& job : jobs) total += static_cast<std::int64_t>(job.encoding.dataBytes);
    tracker.begin(ProgressStep::conforming, total);

    StagingFolder staging(folder.parent, ".conform-");
    if (const auto& midiFile = scan.revision.midiFile) {
        // The tempo file goes along at the same place inside the folder, so the new revision names it too.
        const auto sourceFolder = child(scan.revision.folder, worksheetFolder);
        const auto source = child(*midiFile, sourceFolder);
        const auto copy = staging.path() / source.lexically_relative(sourceFolder);
        makeFolders(copy.parent_path(), staging.path());
        copyToNewFile(source, copy);
    }
    writeStems(jobs, staging.path(), project.sampleRate, tracker);
    flushFolder(staging.path());
    tracker.checkCancelled();

    writeWorksheet(worksheet, conformed);
    try {
        staging.moveInto(folder.target);
    } catch (...) {
        writeCalls().unlink(worksheet.c_str());
        throw;
    }
    flushFolder(folder.parent);
    tracker.finish();

    ConformResult result{song.title, revision.title, revision.id, 0, 0};
    for (const auto& job : jobs) ++(job.convert ? result.converted : result.copied);
    return result;
}

}  // namespace oravi::Velmora
