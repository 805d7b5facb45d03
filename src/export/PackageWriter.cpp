#include "export/PackageWriter.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <exception>
#include <map>
#include <optional>
#include <thread>

#include "io/OutputFile.h"
#include "export/PackageTables.h"
#include "io/StagingFolder.h"
#include "export/WaveWriter.h"
#include "io/WriteCalls.h"
#include "base/GuardedFiles.h"
#include "base/JSONText.h"
#include "base/Messages.h"
#include "base/Parallel.h"
#include "base/PlatformError.h"

namespace oravi::Velmora {

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t midiFileBound = 8388608;
constexpr std::int64_t largestTick = 268435455;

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
            fresh = TempoMap::readSMF(boundedFile(child(*midiFile, folder), midiFileBound));
        } catch (const std::exception&) {
        }
        require(fresh && *fresh == *scan.tempo,
                song.title + "的「" + *midiFile + "」載入後已變更或無法讀取。請先另存尚未儲存的調整，再重新載入工作單。");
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
    for (const auto& stem : song.stems) names.push_back(stem.filename());
    names.insert(names.end(), {"tempo.mid", "tempo.json", "click.wav"});
    return names;
}

// One file of a revision to write: the tempo files and click (`stem` empty), or one stem. Files
// are the unit of parallel work, so both cores stay busy whatever the number of revisions.
struct FileJob {
    std::size_t song;                 // index into the scheduled songs
    std::optional<std::size_t> stem;  // index into the song's stems
};

// Writes "tempo.mid", "tempo.json" and "click.wav"; returns their fingerprints in that order.
std::vector<std::string> writeTempoAndClick(const ScheduledSong& song, const TempoMap& tempo, std::int64_t sampleRate,
                                            const fs::path& folder) {
    const SampleClock clock(tempo, sampleRate);
    const auto length = song.endFrame - song.startFrame;
    const auto lastTick = clock.lastTickBefore(length);
    const auto smf = tempo.smf(std::min(largestTick, std::max<std::int64_t>(1, lastTick + 1)));
    const auto tempoMid = writeNewFile(folder / "tempo.mid", smf.data(), smf.size());
    const auto tempoText = json(nlohmann::json(tempo));
    const auto tempoJSON = writeNewFile(folder / "tempo.json", tempoText.data(), tempoText.size());
    const auto click = writeClick(folder / "click.wav", length, sampleRate, clock.clickPositions(lastTick));
    return {tempoMid, tempoJSON, click};
}

}  // namespace

ExportedShow exportShow(const LoadedShow& show, const fs::path& destination, ProgressObserver* progress) {
    ProgressTracker tracker(progress);
    const auto songs = schedule(show);
    const auto& project = show.project;

    auto parent = fs::absolute(destination).lexically_normal();
    const auto name = (parent.has_filename() ? parent : parent.parent_path()).filename();
    parent = (parent.has_filename() ? parent : parent.parent_path()).parent_path();
    parent = resolvedPath(parent);
    const auto target = parent / name;
    const auto sourceFolder = show.source.parent_path().string();
    const auto parentText = parent.string();
    const auto sourcePrefix = sourceFolder.ends_with('/') ? sourceFolder : sourceFolder + "/";  // "/" is its own prefix
    require(!(parentText == sourceFolder || parentText.starts_with(sourcePrefix)),
            "請把演出包匯出到來源工作單資料夾以外的位置。");
    struct stat status {};
    const bool exists = ::lstat(target.c_str(), &status) == 0;
    if (!exists && errno != ENOENT) throwPlatformError("inspect", target);
    require(!exists, "已存在同名演出包，請用新名稱。");

    requireCurrentTempo(songs, show);
    StagingFolder staging(parent, ".showpack-");

    // Each revision's files are written once, the files of all revisions side by side (more
    // threads than cores, so one waiting for the disk leaves the cores busy); a revision used again
    // is hard-linked afterwards. Jobs are numbered in the order a one-by-one export writes the files
    // and the failure with the lowest number is reported, so the manifest and the message are those
    // of a one-by-one export.
    std::map<std::string, std::size_t> firstSongOfRevision;  // song/revision → index into songs
    std::vector<FileJob> jobs;
    for (std::size_t i = 0; i < songs.size(); ++i) {
        if (!firstSongOfRevision.emplace(songs[i].entry.song + "/" + songs[i].entry.revision, i).second) continue;
        jobs.push_back({i, std::nullopt});
        for (std::size_t k = 0; k < songs[i].stems.size(); ++k) jobs.push_back({i, k});
    }
    // Progress counts whole files as they finish: the audio writers stream on their own.
    std::vector<std::int64_t> jobBytes(jobs.size(), 0);
    if (tracker.active()) {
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
    }
    // Per song that writes its revision: the files' fingerprints in the order of fileNames().
    std::vector<std::vector<std::string>> fingerprintsOf(songs.size());
    std::vector<std::exception_ptr> failures(jobs.size());
    std::atomic<std::size_t> firstFailure{jobs.size()};
    const auto fail = [&](std::size_t j) {
        failures[j] = std::current_exception();
        for (auto seen = firstFailure.load(); j < seen && !firstFailure.compare_exchange_weak(seen, j);) {
        }
    };
    // Folders first, in order, so no file waits for another's folder.
    for (std::size_t j = 0; j < jobs.size(); ++j) {
        if (jobs[j].stem) continue;
        const auto& song = songs[jobs[j].song];
        try {
            require(show.scan(song.entry).tempo.has_value(), song.title + "缺tempo map。");
            makeFolders(staging.path() / song.folder);
            fingerprintsOf[jobs[j].song].resize(song.stems.size() + 3);
        } catch (...) {
            fail(j);
            break;
        }
    }
    parallelFor(
        jobs.size(),
        [&](std::size_t j) {
            if (j >= firstFailure.load()) return;  // this or an earlier file failed; its message wins
            const auto& song = songs[jobs[j].song];
            auto& fingerprints = fingerprintsOf[jobs[j].song];
            const auto folder = staging.path() / song.folder;
            try {
                tracker.checkCancelled();
                tracker.song(jobs[j].song + 1);
                if (const auto k = jobs[j].stem) {
                    const auto& stem = song.stems[*k];
                    fingerprints[*k] = writeStem(stem, folder / stem.filename(), song.endFrame - song.startFrame);
                } else {
                    const auto written = writeTempoAndClick(song, *show.scan(song.entry).tempo, project.sampleRate, folder);
                    std::copy(written.begin(), written.end(), fingerprints.end() - 3);
                }
                tracker.advance(jobBytes[j]);
            } catch (...) {
                fail(j);
            }
        },
        2 * std::max(1u, std::thread::hardware_concurrency()));
    if (const auto j = firstFailure.load(); j < jobs.size()) std::rethrow_exception(failures[j]);
    tracker.finish();

    ExportedShow exported;
    std::vector<CueRow> cues;
    for (std::size_t i = 0; i < songs.size(); ++i) {
        const auto& song = songs[i];
        const auto& scan = show.scan(song.entry);
        const auto names = fileNames(song);
        const auto first = firstSongOfRevision.at(song.entry.song + "/" + song.entry.revision);
        if (first == i) {
            for (std::size_t n = 0; n < names.size(); ++n)
                exported.media[song.folder + "/" + names[n]] = fingerprintsOf[i][n];
        } else {
            const auto folder = staging.path() / song.folder;
            makeFolders(folder);
            const auto& earlier = songs[first].folder;
            for (const auto& file : names) {
                const auto existing = staging.path() / earlier / file;
                if (writeCalls().link(existing.c_str(), (folder / file).c_str()) != 0)
                    throwPlatformError("link", folder / file);
                exported.media[song.folder + "/" + file] = exported.media.at(earlier + "/" + file);
            }
        }
        const SampleClock clock(*scan.tempo, project.sampleRate);
        const auto rows = cueRows(song, scan.revision.cues, clock, project.timecodeFPS);
        cues.insert(cues.end(), rows.begin(), rows.end());
    }

    const auto writeTable = [&](const char* file, const std::string& text) {
        exported.media[file] = writeNewFile(staging.path() / file, text.data(), text.size());
    };
    writeTable("patch.csv", patchTable(project.patch));
    writeTable("setlist.csv", setlistTable(songs));
    writeTable("cues.csv", cueTable(std::move(cues), project.timecodeFPS));

    exported.schema = 1;
    exported.title = project.title;
    exported.sampleRate = project.sampleRate;
    exported.timecodeFPS = project.timecodeFPS;
    exported.setlist = songs;
    exported.patch = patchInPortOrder(project.patch);
    const auto manifest = json(nlohmann::json(exported));
    writeNewFile(staging.path() / "show.json", manifest.data(), manifest.size());

    // Every file was flushed as it was finished; the folders' entries follow before the rename.
    for (const auto& song : songs) flushFolder(staging.path() / song.folder);
    flushFolder(staging.path() / "Songs");
    flushFolder(staging.path());

    requireCurrentTempo(songs, show);
    tracker.checkCancelled();
    if (const int failure = staging.moveInto(target); failure != 0) {
        if (failure == EEXIST) throw ShowError("已有同名演出包，原有檔案保留。");
        throw ShowError("演出包無法完成搬移（系統錯誤" + std::to_string(failure) + "）。");
    }
    // The package is in place and complete; a failure to flush the parent's entry only weakens
    // its durability, so it is not reported as a failed export.
    try {
        flushFolder(parent);
    } catch (const std::exception&) {
    }
    return exported;
}

}  // namespace oravi::Velmora
