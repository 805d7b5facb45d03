#include "export/PackageWriter.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <semaphore>
#include <thread>

#include "base/DestinationParts.h"
#include "base/FileIdentity.h"
#include "base/GuardedFiles.h"
#include "base/JSONText.h"
#include "base/Messages.h"
#include "base/Parallel.h"
#include "base/PlatformError.h"
#include "export/Schedule.h"
#include "export/StemCopy.h"
#include "export/WaveWriter.h"
#include "inspect/RevisionMIDI.h"
#include "io/OutputFile.h"
#include "io/StagingFolder.h"
#include "io/VolumeFlush.h"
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
    std::size_t song;                 // index into the scheduled songs (the setlist)
    std::optional<std::size_t> stem;  // index into the song's stems

    // Where the job stands in the order a one-by-one export writes the files: song by song, the
    // generated files before the stems.
    std::uint64_t order() const { return std::uint64_t{song} * 65536 + (stem ? *stem + 1 : 0); }
};

// What writing one revision's files needs, taken from its scan: the same whether the song was
// scheduled already or its revision was just inspected.
struct RevisionFiles {
    std::string folder;  // "Songs/<entry id>" of the first setlist entry that plays the revision
    std::int64_t length = 0;
    std::vector<Stem> stems;
    TempoMap tempo;
};

// Writes the song's generated files (tempo.mid, tempo.json, click.wav); returns their fingerprints in
// the order of PackageLayout::generatedFileNames.
std::vector<std::string> writeTempoAndClick(const RevisionFiles& revision, std::int64_t sampleRate,
                                            const fs::path& folder) {
    const auto& tempo = revision.tempo;
    const SampleClock clock(tempo, sampleRate);
    const auto lastTick = clock.lastTickBefore(revision.length);
    const auto smf = tempo.smf(std::min(largestTick, std::max<std::int64_t>(1, lastTick + 1)));
    const auto tempoMid =
        writeNewFile(folder / PackageLayout::tempoMIDIName, smf.data(), smf.size(), FileFlush::byVolume);
    const auto tempoText = json(nlohmann::json(tempo));
    const auto tempoJSON = writeNewFile(folder / PackageLayout::tempoJSONName, tempoText.data(),
                                        tempoText.size(), FileFlush::byVolume);
    const auto click = writeClick(folder / PackageLayout::clickFileName(), revision.length, sampleRate,
                                  clock.clickPositions(lastTick), FileFlush::byVolume);
    return {tempoMid, tempoJSON, click};
}

// Writes one file of a revision into its song folder, which exists, and puts its fingerprint in its
// place among `fingerprints` (ordered as fileNames()). A stem's file may have been written already
// by the read that fingerprinted it (`copy`): it is taken when it stands for the stem, and otherwise
// written here.
void writeFile(const RevisionFiles& revision, const FileJob& job, std::int64_t sampleRate,
               const fs::path& staging, std::vector<std::string>& fingerprints, StemCopy* copy) {
    const auto folder = staging / revision.folder;
    if (const auto k = job.stem) {
        const auto& stem = revision.stems[*k];
        if (copy) {
            if (auto written = copy->result(stem, revision.length)) {
                fingerprints[*k] = std::move(*written);
                return;
            }
        }
        fingerprints[*k] = writeStem(stem, folder / PackageLayout::roleFileName(stem.role), revision.length,
                                     FileFlush::byVolume);
    } else {
        const auto written = writeTempoAndClick(revision, sampleRate, folder);
        std::copy(written.begin(), written.end(), fingerprints.end() - PackageLayout::generatedPerSong);
    }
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

// The files to write: each revision once, a revision used again is hard-linked afterwards.
struct WritePlan {
    std::map<std::string, std::size_t> firstSongOfRevision;  // song/revision → index into the setlist
    std::vector<FileJob> jobs;                               // in the order a one-by-one export writes
};

std::string revisionKey(const ShowProject::SetEntry& entry) { return entry.song + "/" + entry.revision; }

WritePlan planWrites(const std::vector<ScheduledSong>& songs) {
    WritePlan plan;
    for (std::size_t i = 0; i < songs.size(); ++i) {
        if (!plan.firstSongOfRevision.emplace(revisionKey(songs[i].entry), i).second) continue;
        plan.jobs.push_back({i, std::nullopt});
        for (std::size_t k = 0; k < songs[i].stems.size(); ++k) plan.jobs.push_back({i, k});
    }
    return plan;
}

RevisionFiles filesOf(const ScheduledSong& song, const RevisionScan& scan) {
    return {song.folder, song.endFrame - song.startFrame, song.stems, scan.tempo.value_or(TempoMap{})};
}

// The bytes a job adds to the package, for progress.
std::int64_t jobBytes(const RevisionFiles& revision, const FileJob& job) {
    try {
        if (const auto k = job.stem) {
            const auto& stem = revision.stems[*k];
            return static_cast<std::int64_t>(
                waveLayout(stem.audioFormat, stem.channels, stem.bitDepth, revision.length).totalBytes);
        }
        return static_cast<std::int64_t>(waveLayout(1, 1, 16, revision.length).totalBytes);
    } catch (const std::exception&) {
        return 0;  // too large for a WAV file: its writer says so; progress just leaves it out
    }
}

// Collects the failures of jobs run side by side and keeps the one a one-by-one export would have
// met first, so the message is the same however the jobs interleave.
class FirstFailure {
public:
    // Records the exception being handled as the failure of the job at `order`.
    void record(std::uint64_t order) {
        const std::lock_guard guard(lock_);
        if (order < first_.load()) {
            failure_ = std::current_exception();
            first_ = order;
        }
    }
    // True when the job at `order` or one before it failed, so it need not run.
    bool atOrBefore(std::uint64_t order) const { return order >= first_.load(); }
    bool any() const { return first_.load() != none; }
    void rethrow() const {
        if (any()) std::rethrow_exception(failure_);
    }

private:
    static constexpr std::uint64_t none = UINT64_MAX;
    std::mutex lock_;
    std::exception_ptr failure_;
    std::atomic<std::uint64_t> first_{none};
};

// What the writers produce: per setlist entry that writes its revision, the files' fingerprints in
// the order of fileNames(); empty for the other entries.
using Fingerprints = std::vector<std::vector<std::string>>;

// Creates a revision's song folder and makes room for its fingerprints; the failure is the job of
// its generated files.
bool prepareFolder(const RevisionFiles& revision, std::size_t song, const fs::path& staging,
                   Fingerprints& fingerprintsOf, FirstFailure& failures) {
    try {
        makeFolders(staging / revision.folder);
        fingerprintsOf[song].resize(revision.stems.size() + PackageLayout::generatedPerSong);
        return true;
    } catch (...) {
        failures.record(FileJob{song, std::nullopt}.order());
        return false;
    }
}

// Where a finished file is counted: the song it belongs to and its bytes.
using FileDone = std::function<void(std::size_t song, std::int64_t bytes)>;

void runJob(const RevisionFiles& revision, const FileJob& job, std::int64_t sampleRate,
            const fs::path& staging, Fingerprints& fingerprintsOf, FirstFailure& failures,
            const ProgressTracker& tracker, const FileDone& done, std::int64_t bytes,
            StemCopy* copy = nullptr) {
    if (failures.atOrBefore(job.order())) return;  // this or an earlier file failed; its message wins
    try {
        tracker.checkCancelled();
        writeFile(revision, job, sampleRate, staging, fingerprintsOf[job.song], copy);
        done(job.song, bytes);
    } catch (...) {
        failures.record(job.order());
    }
}

// The writers' threads: several per core, so while some wait for the disk to take a file the cores
// stay busy hashing others. A show of many short files keeps most of them waiting.
unsigned writerThreads() { return 4 * std::max(1u, std::thread::hardware_concurrency()); }

// Writes the jobs' files into the staging folder, filling `fingerprintsOf`.
void writeRevisions(const LoadedShow& show, const std::vector<ScheduledSong>& songs,
                    const std::vector<FileJob>& jobs, const fs::path& staging, ProgressTracker& tracker,
                    Fingerprints& fingerprintsOf, FirstFailure& failures) {
    std::map<std::size_t, RevisionFiles> revisions;
    for (const auto& job : jobs)
        if (!revisions.count(job.song))
            revisions.emplace(job.song, filesOf(songs[job.song], show.scan(songs[job.song].entry)));
    std::vector<std::int64_t> bytes(jobs.size(), 0);
    if (tracker.active()) {
        std::int64_t total = 0;
        for (std::size_t j = 0; j < jobs.size(); ++j)
            total += bytes[j] = jobBytes(revisions.at(jobs[j].song), jobs[j]);
        tracker.begin(ProgressStep::exporting, total, songs.size());
    }
    const FileDone done = [&](std::size_t song, std::int64_t bytes) {
        tracker.song(song + 1);
        tracker.advance(bytes);
    };
    // Folders first, in order, so no file waits for another's folder.
    for (const auto& job : jobs) {
        if (job.stem) continue;
        const auto& song = songs[job.song];
        try {
            require(show.scan(song.entry).tempo.has_value(), [&] {
                return uiText(song.title + "缺tempo map。", "\"" + song.title + "\" has no tempo map.");
            });
        } catch (...) {
            failures.record(job.order());
            break;
        }
        if (!prepareFolder(revisions.at(job.song), job.song, staging, fingerprintsOf, failures)) break;
    }
    parallelFor(
        jobs.size(),
        [&](std::size_t j) {
            runJob(revisions.at(jobs[j].song), jobs[j], show.project.sampleRate, staging, fingerprintsOf,
                   failures, tracker, done, bytes[j]);
        },
        writerThreads());
}

// Writes revisions handed over as they are inspected, on threads of its own, while the inspection
// goes on: an export then takes about the longer of its hashing and its disk work, not their sum.
// Nothing is linked or moved into place here; the caller decides with the schedule.
class WriteAhead {
public:
    // Fills `fingerprintsOf` (sized to the setlist) and `failures`, which must outlive it.
    WriteAhead(const fs::path& staging, std::int64_t sampleRate, ProgressTracker& tracker,
               Fingerprints& fingerprintsOf, FirstFailure& failures)
        : staging_(staging),
          sampleRate_(sampleRate),
          tracker_(tracker),
          revisions_(fingerprintsOf.size()),
          fingerprintsOf_(fingerprintsOf),
          failures_(failures) {
        try {
            for (unsigned t = 0; t < writerThreads(); ++t) threads_.emplace_back([this] { work(); });
        } catch (...) {
            finish();  // the threads already started would otherwise wait for work forever
            throw;
        }
    }
    ~WriteAhead() { finish(); }
    WriteAhead(const WriteAhead&) = delete;
    WriteAhead& operator=(const WriteAhead&) = delete;

    // What reads along with the stems of the revision that setlist entry `song` writes into `folder`
    // ("Songs/<entry id>"): each stem's file is written from the bytes its inspection reads.
    Velmora::ReadAlong readAlong(std::size_t song, std::string folder) {
        return [this, song, folder = std::move(folder)](std::size_t stem, const Stem& placed,
                                                        std::int64_t songFrames) {
            return copyAlong(song, folder, stem, placed, songFrames);
        };
    }

    // Writes `revision` as the files of setlist entry `song` (from any thread).
    void write(std::size_t song, RevisionFiles revision) {
        if (stopped_) return;
        auto& files = revisions_[song];
        files = std::move(revision);
        if (!makeFolder(song, files.folder)) return;
        try {
            fingerprintsOf_[song].resize(files.stems.size() + PackageLayout::generatedPerSong);
        } catch (...) {
            return failures_.record(FileJob{song, std::nullopt}.order());
        }
        const std::lock_guard guard(lock_);
        if (stopped_) return;
        queue_.push_back({song, std::nullopt});
        for (std::size_t k = 0; k < files.stems.size(); ++k) queue_.push_back({song, k});
        for (auto k = queue_.size() - files.stems.size() - 1; k < queue_.size(); ++k)
            handedOverBytes_ += jobBytes(files, queue_[k]);
        ready_.notify_all();
    }
    // Shows the export's progress from now on, starting with the files already written; until
    // then the inspection shows its own.
    void startReporting(std::size_t songs) {
        const std::lock_guard guard(progressLock_);
        tracker_.begin(ProgressStep::exporting, handedOverBytes(), songs);
        tracker_.song(lastSong_);
        reporting_ = true;
        tracker_.advance(unreported_);
    }
    // Stops writing: the package will not be made.
    void stop() {
        stopped_ = true;
        const std::lock_guard guard(lock_);
        queue_.clear();
    }
    // Waits for the files handed over.
    void finish() {
        {
            const std::lock_guard guard(lock_);
            closed_ = true;
            ready_.notify_all();
        }
        threads_.clear();
    }

private:
    void work() {
        while (true) {
            FileJob job;
            {
                std::unique_lock guard(lock_);
                ready_.wait(guard, [this] { return closed_ || !queue_.empty(); });
                if (queue_.empty()) return;
                job = queue_.front();
                queue_.pop_front();
            }
            const auto& revision = revisions_[job.song];
            std::shared_ptr<StemCopy> copy;
            if (job.stem) {
                const std::lock_guard guard(copiesLock_);
                if (const auto found = copies_.find({job.song, *job.stem}); found != copies_.end())
                    copy = found->second;
            }
            runJob(revision, job, sampleRate_, staging_, fingerprintsOf_, failures_, tracker_, done_,
                   jobBytes(revision, job), copy.get());
        }
    }

    // The song folder of setlist entry `song`, made once whoever asks first; a failure is its
    // generated files' job's, as when the folder is made before writing.
    bool makeFolder(std::size_t song, const std::string& folder) {
        const std::lock_guard guard(copiesLock_);
        auto& made = foldersMade_[song];
        if (!made) {
            try {
                makeFolders(staging_ / folder);
                made = true;
            } catch (...) {
                made = false;
                failures_.record(FileJob{song, std::nullopt}.order());
            }
        }
        return *made;
    }

    std::unique_ptr<StemReadAlong> copyAlong(std::size_t song, const std::string& folder, std::size_t stem,
                                             const Stem& placed, std::int64_t songFrames) {
        // A short stem is written the usual way, re-read from the cache right after its reading:
        // its second hash costs little, and a copy's own thread and waits would cost more on a
        // show of many short files.
        if (placed.payloadBytes < smallestCopiedAudio) return nullptr;
        if (stopped_ || !makeFolder(song, folder)) return nullptr;
        // Few copies at once: each holds a block of its own and a file open until it is flushed.
        copySlots_.acquire();
        std::shared_ptr<StemCopy> copy;
        try {
            copy =
                std::make_shared<StemCopy>(staging_ / folder / PackageLayout::roleFileName(placed.role),
                                           placed, songFrames, copyBlocks_, [this] { copySlots_.release(); });
        } catch (...) {
            copySlots_.release();
            throw;
        }
        auto reader = copy->reader();
        const std::lock_guard guard(copiesLock_);
        copies_[{song, stem}] = std::move(copy);
        return reader;
    }

    fs::path staging_;
    std::int64_t sampleRate_;
    ProgressTracker& tracker_;
    std::vector<RevisionFiles> revisions_;  // by setlist entry; each set once, before its jobs are queued
    Fingerprints& fingerprintsOf_;
    FirstFailure& failures_;
    std::int64_t handedOverBytes() {
        const std::lock_guard guard(lock_);
        return handedOverBytes_;
    }
    void fileDone(std::size_t song, std::int64_t bytes) {
        const std::lock_guard guard(progressLock_);
        lastSong_ = song + 1;
        if (!reporting_) {
            unreported_ += bytes;
            return;
        }
        tracker_.song(lastSong_);
        tracker_.advance(bytes);
    }

    // Copies made while the stems are read: at most one per writer thread at once, their bytes in
    // blocks of memory between the reading and the disk.
    // Measured against the disk alone writing the package's files, on a virtual disk whose pace
    // drifts: 12 blocks left the export about 1.15 times slower, 24 and 32 about level with it.
    // 24 keep the export's peak memory under 50 MiB.
    static constexpr std::size_t copyBlockCount = 24;
    static constexpr std::uint64_t smallestCopiedAudio = 8 << 20;
    CopyBlocks copyBlocks_{copyBlockCount};
    std::counting_semaphore<1024> copySlots_{static_cast<std::ptrdiff_t>(std::min(writerThreads(), 1024u))};
    std::mutex copiesLock_;
    std::vector<std::optional<bool>> foldersMade_ = std::vector<std::optional<bool>>(revisions_.size());
    std::map<std::pair<std::size_t, std::size_t>, std::shared_ptr<StemCopy>> copies_;  // by entry, stem

    std::atomic<bool> stopped_{false};
    const FileDone done_ = [this](std::size_t song, std::int64_t bytes) { fileDone(song, bytes); };
    std::mutex progressLock_;
    bool reporting_ = false;
    std::int64_t unreported_ = 0;  // bytes of files finished before reporting began
    std::size_t lastSong_ = 0;
    std::int64_t handedOverBytes_ = 0;  // guarded by lock_
    std::mutex lock_;
    std::condition_variable ready_;
    std::deque<FileJob> queue_;
    bool closed_ = false;
    std::vector<std::jthread> threads_;  // last: joined before the rest goes
};

// Lists every song's files with their fingerprints in `exported.media`, hard-linking the files of a
// revision used again to those written for its first use; returns the cue rows of all songs.
std::vector<CueRow> linkSongsAndCollectCues(const LoadedShow& show, const std::vector<ScheduledSong>& songs,
                                            const WritePlan& plan, const Fingerprints& fingerprintsOf,
                                            const fs::path& staging, ShowManifest& exported) {
    std::vector<CueRow> cues;
    for (std::size_t i = 0; i < songs.size(); ++i) {
        const auto& song = songs[i];
        const auto& scan = show.scan(song.entry);
        const auto names = fileNames(song);
        const auto first = plan.firstSongOfRevision.at(revisionKey(song.entry));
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
        exported.media[file] = writeNewFile(staging / file, text.data(), text.size(), FileFlush::byVolume);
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
    writeNewFile(staging / PackageLayout::manifestFile, manifest.data(), manifest.size(),
                 FileFlush::byVolume);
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

// From the files written to the package in place: links, tables, manifest, one flush of it all,
// the last check of the tempo sources, and the rename.
ShowManifest finishPackage(const LoadedShow& show, const std::vector<ScheduledSong>& songs,
                           const WritePlan& plan, const Fingerprints& fingerprints, StagingFolder& staging,
                           VolumeFlush& volume, const PackageTarget& place, ProgressTracker& tracker) {
    ShowManifest exported;
    auto cues = linkSongsAndCollectCues(show, songs, plan, fingerprints, staging.path(), exported);
    writeTables(show.project, songs, std::move(cues), staging.path(), exported);
    writeManifest(show.project, songs, staging.path(), exported);
    // Every file and folder entry reaches the disk before the package can appear under its name,
    // so a package that exists after a power loss holds every byte its manifest promises.
    volume.flush();
    requireCurrentTempo(songs, show);
    tracker.checkCancelled();
    moveIntoPlace(staging, place);
    return exported;
}

// The setlist entry that first plays each revision, by index into `show.revisions`; absent for a
// revision no entry plays. Entries of unknown revisions play none (scheduling reports them).
std::vector<std::optional<std::size_t>> firstEntries(const UninspectedShow& show) {
    const auto& project = show.show.project;
    std::map<std::string, std::size_t> firstEntryOf;
    for (std::size_t i = 0; i < project.setlist.size(); ++i)
        firstEntryOf.emplace(revisionKey(project.setlist[i]), i);
    std::vector<std::optional<std::size_t>> entries;
    for (const auto& [song, revision, folder] : show.revisions) {
        const auto& s = project.songs[song];
        const auto found = firstEntryOf.find(s.id + "/" + s.revisions[revision].id);
        entries.push_back(found == firstEntryOf.end() ? std::nullopt : std::optional(found->second));
    }
    return entries;
}

// Revisions the setlist plays first, in the order it first plays them, so their files can be written
// early; then the others.
std::vector<std::size_t> inspectionOrder(const std::vector<std::optional<std::size_t>>& entries) {
    std::vector<std::size_t> order(entries.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return entries[a].value_or(SIZE_MAX) < entries[b].value_or(SIZE_MAX);
    });
    return order;
}

}  // namespace

ShowManifest exportShow(const LoadedShow& show, const fs::path& destination, ProgressObserver* progress) {
    ProgressTracker tracker(progress);
    const auto songs = schedule(show);
    const auto place = checkedDestination(show, destination);
    requireCurrentTempo(songs, show);
    StagingFolder staging(place.parent, ".showpack-");
    VolumeFlush volume(staging.path());
    const auto plan = planWrites(songs);
    Fingerprints fingerprints(songs.size());
    FirstFailure failures;
    writeRevisions(show, songs, plan.jobs, staging.path(), tracker, fingerprints, failures);
    failures.rethrow();
    tracker.finish();
    return finishPackage(show, songs, plan, fingerprints, staging, volume, place, tracker);
}

ShowManifest exportShow(UninspectedShow uninspected, const fs::path& destination,
                        ProgressObserver* progress) {
    ProgressTracker tracker(progress);
    // Where the package goes, and the staging folder to write into while the revisions are being
    // inspected. A failure of either is held and reported where exporting a loaded show reports it,
    // after scheduling, so the message is the same.
    std::optional<PackageTarget> place;
    std::exception_ptr destinationFailure, stagingFailure;
    try {
        place = checkedDestination(uninspected.show, destination);
    } catch (...) {
        destinationFailure = std::current_exception();
    }
    std::optional<StagingFolder> staging;
    std::optional<VolumeFlush> volume;
    if (place) {
        try {
            staging.emplace(place->parent, ".showpack-");
            volume.emplace(staging->path());
            // Made once here, so revisions handed over side by side never race to make it.
            makeFolders(staging->path() / PackageLayout::songsFolder);
        } catch (...) {
            stagingFailure = std::current_exception();
            volume.reset();
            staging.reset();
        }
    }

    const auto entries = firstEntries(uninspected);
    const auto& setlist = uninspected.show.project.setlist;
    if (tracker.active()) {
        std::int64_t total = 0;
        for (std::size_t i = 0; i < entries.size(); ++i) total += uninspected.stemBytes(i);
        tracker.begin(ProgressStep::loading, total, uninspected.revisions.size());
    }
    std::vector<RevisionScan> scans;
    Fingerprints fingerprints(setlist.size());
    FirstFailure failures;
    {
        std::optional<WriteAhead> ahead;
        if (staging)
            ahead.emplace(staging->path(), uninspected.show.project.sampleRate, tracker, fingerprints,
                          failures);
        const auto handOver = [&](std::size_t i, const RevisionScan& scan) {
            if (!ahead || !entries[i]) return;
            // A played revision with problems stops the export at scheduling: nothing more to write.
            if (!scan.problems.empty() || !scan.tempo) return ahead->stop();
            const auto entry = *entries[i];
            try {
                ahead->write(entry, {PackageLayout::songFolder(setlist[entry].id), scan.songFrames,
                                     scan.stems, *scan.tempo});
            } catch (...) {  // out of memory: the revision's first file failed
                failures.record(FileJob{entry, std::nullopt}.order());
            }
        };
        const ProgressScope scope(&tracker);
        // One revision at a time, its stems on every core: the first is ready to be written soonest,
        // and once the disk is busy the inspection need only keep ahead of it.
        // The stems of a revision to be written are copied by the read that fingerprints them.
        const auto readAlongFor = [&](std::size_t i) -> ReadAlong {
            if (!ahead || !entries[i]) return {};
            return ahead->readAlong(*entries[i], PackageLayout::songFolder(setlist[*entries[i]].id));
        };
        scans = inspectRevisions(uninspected, inspectionOrder(entries), handOver, 1, readAlongFor);
        tracker.checkCancelled();
        tracker.finish();
        if (ahead) ahead->startReporting(setlist.size());
    }
    const auto show = withScans(std::move(uninspected), std::move(scans));

    const auto songs = schedule(show);
    if (destinationFailure) std::rethrow_exception(destinationFailure);
    requireCurrentTempo(songs, show);
    if (stagingFailure) std::rethrow_exception(stagingFailure);
    // A revision not written ahead has a failure recorded at or before its files.
    failures.rethrow();
    const auto plan = planWrites(songs);
    std::vector<FileJob> rest;
    for (const auto& job : plan.jobs)
        if (fingerprints[job.song].empty()) rest.push_back(job);
    if (!rest.empty()) {  // not expected; written the usual way should it happen
        writeRevisions(show, songs, rest, staging->path(), tracker, fingerprints, failures);
        failures.rethrow();
    }
    tracker.finish();
    return finishPackage(show, songs, plan, fingerprints, *staging, *volume, *place, tracker);
}

}  // namespace oravi::Velmora
