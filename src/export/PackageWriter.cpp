#include "export/PackageWriter.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <exception>
#include <map>
#include <optional>
#include <thread>

#include "base/DestinationParts.h"
#include "base/FileIdentity.h"
#include "base/GuardedFiles.h"
#include "base/JSONText.h"
#include "base/Messages.h"
#include "base/Parallel.h"
#include "base/PlatformError.h"
#include "export/Schedule.h"
#include "export/WaveWriter.h"
#include "inspect/RevisionMIDI.h"
#include "io/OutputFile.h"
#include "io/StagingFolder.h"
#include "io/WriteCalls.h"
#include "package/PackageLayout.h"
#include "package/PackageTables.h"

namespace oravi::Velmora {

namespace fs = std::filesystem;

namespace {

// Fails when a tempo map read from a MIDI file at load time no longer matches the file.
void requireCurrentTempo(const std::vector<ScheduledSong>& songs, const LoadedShow& show) {
    const auto worksheetFolder = show.source.parent_path();
    for (const auto& song : songs) {
        const auto& scan = show.scan(song.entry);
        const auto& midiFile = scan.revision.midiFile;
        if (!midiFile || !scan.tempo) continue;
        std::optional<TempoMap> fresh;
        try {
            const auto folder = child(scan.revision.folder, worksheetFolder);
            fresh = readRevisionMIDI(*midiFile, folder);
        } catch (const std::exception&) {
        }
        require(fresh && *fresh == *scan.tempo, [&] {
            return uiText(song.title + "的「" + *midiFile +
                              "」載入後已變更或無法讀取。請先另存尚未儲存的調整，再重新載入工作單。",
                          "The tempo file \"" + *midiFile + "\" of \"" + song.title +
                              "\" changed or cannot be read since loading. Save any unsaved changes as a "
                              "copy, then load the worksheet again.");
        });
    }
}

void makeFolders(const fs::path& folder) {
    if (writeCalls().mkdir(folder.c_str(), 0755) == 0 || errno == EEXIST) return;
    if (errno != ENOENT) throwPlatformError("create the folder", folder);
    makeFolders(folder.parent_path());
    if (writeCalls().mkdir(folder.c_str(), 0755) != 0) throwPlatformError("create the folder", folder);
}

std::vector<std::string> fileNames(const ScheduledSong& song) {
    std::vector<std::string> names;
    for (const auto& stem : song.stems) names.push_back(PackageLayout::roleFileName(stem.role));
    const auto generated = PackageLayout::generatedFileNames();
    names.insert(names.end(), generated.begin(), generated.end());
    return names;
}

// One file of a revision to write: the tempo files and click (`stem` empty), or one stem. Files
// are the unit of parallel work, so both cores stay busy whatever the number of revisions.
struct FileJob {
    std::size_t song;                 // index into the scheduled songs
    std::optional<std::size_t> stem;  // index into the song's stems
};

// Writes the song's generated files (tempo.mid, tempo.json, click.wav); returns their fingerprints in
// the order of PackageLayout::generatedFileNames.
std::vector<std::string> writeTempoAndClick(const ScheduledSong& song, const TempoMap& tempo,
                                            std::int64_t sampleRate, const fs::path& folder) {
    const SampleClock clock(tempo, sampleRate);
    const auto length = song.endFrame - song.startFrame;
    const auto lastTick = clock.lastTickBefore(length);
    const auto smf = tempo.smf(std::min(largestTick, std::max<std::int64_t>(1, lastTick + 1)));
    const auto tempoMid = writeNewFile(folder / PackageLayout::tempoMIDIName, smf.data(), smf.size());
    const auto tempoText = json(nlohmann::json(tempo));
    const auto tempoJSON =
        writeNewFile(folder / PackageLayout::tempoJSONName, tempoText.data(), tempoText.size());
    const auto click = writeClick(folder / PackageLayout::clickFileName(), length, sampleRate,
                                  clock.clickPositions(lastTick));
    return {tempoMid, tempoJSON, click};
}

// Where the package goes: the destination's folder with its links resolved, and its full path.
struct PackageTarget {
    fs::path parent;
    fs::path target;
};

// The folders a package must not be written into: the worksheet's own, and every folder on the way
// to each revision's folder. A second path to one of them (a bind mount, say) lands inside the
// source without passing through the worksheet's folder, so each is compared by itself.
std::vector<fs::path> sourceFolders(const LoadedShow& show) {
    const auto worksheetFolder = show.source.parent_path();
    std::vector<fs::path> folders{worksheetFolder};
    for (const auto& song : show.project.songs) {
        for (const auto& revision : song.revisions) {
            // Revision folders are relative and lie below the worksheet's (loading refuses "..").
            const auto relative = fs::path(revision.folder).lexically_normal();
            if (relative.empty() || relative.is_absolute() || *relative.begin() == "..") continue;
            for (auto part = relative; !part.empty() && part != "."; part = part.parent_path())
                folders.push_back(worksheetFolder / part);
        }
    }
    return folders;
}

// Resolves the destination and refuses a folder inside the worksheet's own folder or any folder of
// its songs, or a name that is taken.
PackageTarget checkedDestination(const LoadedShow& show, const fs::path& destination) {
    const auto named = splitDestination(destination);
    const auto parent = resolvedPath(named.folder);
    const auto target = parent / named.name;
    const auto sourceFolder = show.source.parent_path().string();
    const auto parentText = parent.string();
    const auto sourcePrefix =
        sourceFolder.ends_with('/') ? sourceFolder : sourceFolder + "/";  // "/" is its own prefix
    require(!(parentText == sourceFolder || parentText.starts_with(sourcePrefix) ||
              isSameOrInsideAny(parent, sourceFolders(show))),
            "請把演出包匯出到來源工作單資料夾以外的位置。",
            "Export the show package to a place outside the worksheet's folder.");
    struct stat status {};
    const bool exists = ::lstat(target.c_str(), &status) == 0;
    if (!exists && errno != ENOENT) throwPlatformError("inspect", target);
    require(!exists, "已存在同名演出包，請用新名稱。",
            "A show package of that name exists already; choose a new name.");
    return {parent, target};
}

// The files to write: each revision once, a revision used again is hard-linked afterwards. Jobs
// are numbered in the order a one-by-one export writes the files.
struct WritePlan {
    std::map<std::string, std::size_t> firstSongOfRevision;  // song/revision → index into songs
    std::vector<FileJob> jobs;
};

std::string revisionKey(const ScheduledSong& song) { return song.entry.song + "/" + song.entry.revision; }

WritePlan planWrites(const std::vector<ScheduledSong>& songs) {
    WritePlan plan;
    for (std::size_t i = 0; i < songs.size(); ++i) {
        if (!plan.firstSongOfRevision.emplace(revisionKey(songs[i]), i).second) continue;
        plan.jobs.push_back({i, std::nullopt});
        for (std::size_t k = 0; k < songs[i].stems.size(); ++k) plan.jobs.push_back({i, k});
    }
    return plan;
}

// Starts the export's progress: whole files count as they finish (the audio writers stream on their
// own). Returns each job's bytes.
std::vector<std::int64_t> beginExport(ProgressTracker& tracker, const std::vector<ScheduledSong>& songs,
                                      const std::vector<FileJob>& jobs) {
    std::vector<std::int64_t> jobBytes(jobs.size(), 0);
    if (!tracker.active()) return jobBytes;
    std::int64_t total = 0;
    for (std::size_t j = 0; j < jobs.size(); ++j) {
        const auto& song = songs[jobs[j].song];
        const auto frames = song.endFrame - song.startFrame;
        try {
            if (const auto k = jobs[j].stem) {
                const auto& stem = song.stems[*k];
                jobBytes[j] = static_cast<std::int64_t>(
                    waveLayout(stem.audioFormat, stem.channels, stem.bitDepth, frames).totalBytes);
            } else {
                jobBytes[j] = static_cast<std::int64_t>(waveLayout(1, 1, 16, frames).totalBytes);
            }
        } catch (const std::exception&) {
            // Too large for a WAV file: its writer says so; the total just leaves it out.
        }
        total += jobBytes[j];
    }
    tracker.begin(ProgressStep::exporting, total, songs.size());
    return jobBytes;
}

// Collects the failures of jobs run side by side and keeps the one with the lowest number, so the
// message is the one a one-by-one export would give.
class FirstFailure {
public:
    explicit FirstFailure(std::size_t jobs) : failures_(jobs), first_(jobs) {}

    // Records the exception being handled as job `j`'s failure.
    void record(std::size_t j) {
        failures_[j] = std::current_exception();
        for (auto seen = first_.load(); j < seen && !first_.compare_exchange_weak(seen, j);) {
        }
    }
    // True when job `j` or an earlier one failed, so `j` need not run.
    bool atOrBefore(std::size_t j) const { return j >= first_.load(); }
    void rethrow() const {
        if (const auto j = first_.load(); j < failures_.size()) std::rethrow_exception(failures_[j]);
    }

private:
    std::vector<std::exception_ptr> failures_;
    std::atomic<std::size_t> first_;
};

// Writes every revision's files into the staging folder; returns, per song that writes its
// revision, the files' fingerprints in the order of fileNames().
std::vector<std::vector<std::string>> writeRevisions(const LoadedShow& show,
                                                     const std::vector<ScheduledSong>& songs,
                                                     const std::vector<FileJob>& jobs,
                                                     const fs::path& staging, ProgressTracker& tracker) {
    const auto jobBytes = beginExport(tracker, songs, jobs);
    std::vector<std::vector<std::string>> fingerprintsOf(songs.size());
    FirstFailure failures(jobs.size());
    // Folders first, in order, so no file waits for another's folder.
    for (std::size_t j = 0; j < jobs.size(); ++j) {
        if (jobs[j].stem) continue;
        const auto& song = songs[jobs[j].song];
        try {
            require(show.scan(song.entry).tempo.has_value(), [&] {
                return uiText(song.title + "缺tempo map。", "\"" + song.title + "\" has no tempo map.");
            });
            makeFolders(staging / song.folder);
            fingerprintsOf[jobs[j].song].resize(song.stems.size() + PackageLayout::generatedPerSong);
        } catch (...) {
            failures.record(j);
            break;
        }
    }
    // The files of all revisions side by side, with more threads than cores, so one waiting for
    // the disk leaves the cores busy.
    parallelFor(
        jobs.size(),
        [&](std::size_t j) {
            if (failures.atOrBefore(j)) return;  // this or an earlier file failed; its message wins
            const auto& song = songs[jobs[j].song];
            auto& fingerprints = fingerprintsOf[jobs[j].song];
            const auto folder = staging / song.folder;
            try {
                tracker.checkCancelled();
                tracker.song(jobs[j].song + 1);
                if (const auto k = jobs[j].stem) {
                    const auto& stem = song.stems[*k];
                    fingerprints[*k] = writeStem(stem, folder / PackageLayout::roleFileName(stem.role),
                                                 song.endFrame - song.startFrame);
                } else {
                    const auto written = writeTempoAndClick(song, *show.scan(song.entry).tempo,
                                                            show.project.sampleRate, folder);
                    std::copy(written.begin(), written.end(),
                              fingerprints.end() - PackageLayout::generatedPerSong);
                }
                tracker.advance(jobBytes[j]);
            } catch (...) {
                failures.record(j);
            }
        },
        2 * std::max(1u, std::thread::hardware_concurrency()));
    failures.rethrow();
    tracker.finish();
    return fingerprintsOf;
}

// Lists every song's files with their fingerprints in `exported.media`, hard-linking the files of a
// revision used again to those written for its first use; returns the cue rows of all songs.
std::vector<CueRow> linkSongsAndCollectCues(const LoadedShow& show, const std::vector<ScheduledSong>& songs,
                                            const WritePlan& plan,
                                            const std::vector<std::vector<std::string>>& fingerprintsOf,
                                            const fs::path& staging, ShowManifest& exported) {
    std::vector<CueRow> cues;
    for (std::size_t i = 0; i < songs.size(); ++i) {
        const auto& song = songs[i];
        const auto& scan = show.scan(song.entry);
        const auto names = fileNames(song);
        const auto first = plan.firstSongOfRevision.at(revisionKey(song));
        if (first == i) {
            for (std::size_t n = 0; n < names.size(); ++n)
                exported.media[PackageLayout::songFile(song.folder, names[n])] = fingerprintsOf[i][n];
        } else {
            const auto folder = staging / song.folder;
            makeFolders(folder);
            const auto& earlier = songs[first].folder;
            for (const auto& file : names) {
                const auto existing = staging / earlier / file;
                if (writeCalls().link(existing.c_str(), (folder / file).c_str()) != 0)
                    throwPlatformError("link", folder / file);
                exported.media[PackageLayout::songFile(song.folder, file)] =
                    exported.media.at(PackageLayout::songFile(earlier, file));
            }
        }
        const SampleClock clock(*scan.tempo, show.project.sampleRate);
        const auto rows = cueRows(song, scan.revision.cues, clock, show.project.timecodeFPS);
        cues.insert(cues.end(), rows.begin(), rows.end());
    }
    return cues;
}

void writeTables(const ShowProject& project, const std::vector<ScheduledSong>& songs,
                 std::vector<CueRow> cues, const fs::path& staging, ShowManifest& exported) {
    const auto writeTable = [&](const char* file, const std::string& text) {
        exported.media[file] = writeNewFile(staging / file, text.data(), text.size());
    };
    writeTable(PackageLayout::patchTableFile, patchTable(project.patch));
    writeTable(PackageLayout::setlistTableFile, setlistTable(songs));
    writeTable(PackageLayout::cuesTableFile, cueTable(std::move(cues), project.timecodeFPS));
}

void writeManifest(const ShowProject& project, const std::vector<ScheduledSong>& songs,
                   const fs::path& staging, ShowManifest& exported) {
    exported.schema = 1;
    exported.title = project.title;
    exported.sampleRate = project.sampleRate;
    exported.timecodeFPS = project.timecodeFPS;
    exported.setlist = songs;
    exported.patch = patchInPortOrder(project.patch);
    const auto manifest = json(nlohmann::json(exported));
    writeNewFile(staging / PackageLayout::manifestFile, manifest.data(), manifest.size());
}

// Every file was flushed as it was finished; the folders' entries follow before the rename.
void flushFolders(const std::vector<ScheduledSong>& songs, const fs::path& staging) {
    for (const auto& song : songs) flushFolder(staging / song.folder);
    flushFolder(staging / PackageLayout::songsFolder);
    flushFolder(staging);
}

void moveIntoPlace(StagingFolder& staging, const PackageTarget& destination) {
    try {
        staging.moveInto(destination.target);
    } catch (const PlatformError& failure) {
        const int error = failure.code().value();
        if (error == EEXIST)
            throw ShowError(uiText("已有同名演出包，原有檔案保留。",
                                   "A show package of that name appeared meanwhile; it was kept as it is."));
        throw ShowError(uiText(
            "演出包無法完成搬移（系統錯誤" + std::to_string(error) + "）。",
            "The show package could not be moved into place (system error " + std::to_string(error) + ")."));
    }
    // The package is in place and complete; a failure to flush the parent's entry only weakens
    // its durability, so it is not reported as a failed export.
    try {
        flushFolder(destination.parent);
    } catch (const std::exception&) {
    }
}

}  // namespace

ShowManifest exportShow(const LoadedShow& show, const fs::path& destination, ProgressObserver* progress) {
    ProgressTracker tracker(progress);
    const auto songs = schedule(show);
    const auto place = checkedDestination(show, destination);
    requireCurrentTempo(songs, show);
    StagingFolder staging(place.parent, ".showpack-");
    const auto plan = planWrites(songs);
    const auto fingerprints = writeRevisions(show, songs, plan.jobs, staging.path(), tracker);
    ShowManifest exported;
    auto cues = linkSongsAndCollectCues(show, songs, plan, fingerprints, staging.path(), exported);
    writeTables(show.project, songs, std::move(cues), staging.path(), exported);
    writeManifest(show.project, songs, staging.path(), exported);
    flushFolders(songs, staging.path());
    requireCurrentTempo(songs, show);
    tracker.checkCancelled();
    moveIntoPlace(staging, place);
    return exported;
}

}  // namespace oravi::Velmora
