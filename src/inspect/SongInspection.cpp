#include "inspect/SongInspection.h"

#include <map>
#include <set>

#include "base/GuardedFiles.h"
#include "base/Messages.h"
#include "base/Parallel.h"
#include "base/UnicodeText.h"
#include "inspect/FolderListing.h"
#include "inspect/RevisionMIDI.h"
#include "inspect/StemAnalysis.h"
#include "model/ShowRules.h"
#include "tempo/SampleClock.h"

namespace oravi::Velmora {

namespace {

constexpr std::int64_t clickBound = 50000;

// Stems, placements without a file, stem problems, role conflicts and identical-content notes.
// Throws for a folder that cannot be listed or holds the wrong number of files.
void scanStems(RevisionScan& scan, const std::filesystem::path& folder, const ShowProject& project) {
    const auto names = listStemFiles(folder);
    require(!names.empty() && names.size() <= 256, "歌曲資料夾須包含1至256個WAV/BWF。",
            "The song folder must hold 1 to 256 WAV/BWF files.");

    scan.stems.resize(names.size());
    parallelFor(names.size(),
                [&](std::size_t i) { scan.stems[i] = stem(folder / names[i], scan.revision, project); });

    if (scan.revision.stems) {
        const std::set<std::string> listed(names.begin(), names.end());
        for (const auto& [name, placement] : *scan.revision.stems)  // std::map: already ascending
            if (!listed.count(name)) scan.problems.push_back("找不到已指定的stem「" + name + "」。");
    }
    for (const auto& stem : scan.stems)
        for (const auto& problem : stem.problems) scan.problems.push_back(stem.sourceName + " · " + problem);

    std::map<std::string, int> roleCounts;
    for (const auto& stem : scan.stems)
        if (!stem.role.empty()) ++roleCounts[stem.role];
    for (const auto& [role, count] : roleCounts)
        if (count > 1)
            scan.problems.push_back(role + "有多個stem，請指定不同的角色，或在來源DAW先合成一個stem。");

    std::map<std::string, std::vector<std::string>> namesByContent;
    for (const auto& stem : scan.stems)
        if (stem.sha256) namesByContent[*stem.sha256].push_back(stem.sourceName);
    std::set<std::string> identical;
    for (auto& [digest, group] : namesByContent) {
        if (group.size() < 2) continue;
        std::sort(group.begin(), group.end());
        std::string joined;
        for (const auto& name : group) joined += (joined.empty() ? "" : "／") + name;
        identical.insert(joined);
    }
    for (const auto& joined : identical) scan.notes.push_back("內容完全相同的檔案 · " + joined);
}

TempoMap resolveTempo(RevisionScan& scan, const std::filesystem::path& folder) {
    const auto& revision = scan.revision;
    require(revision.midiFile.has_value() != revision.tempo.has_value(),
            "請只指定一種tempo來源，SMF或工作單事件。",
            "Give one tempo source only: an SMF or worksheet events.");
    if (revision.midiFile) {
        auto map = readRevisionMIDI(*revision.midiFile, folder);
        scan.tempoLabel = "SMF · " + *revision.midiFile;
        return map;
    }
    revision.tempo->validate();
    scan.tempoLabel = "工作單事件";
    return *revision.tempo;
}

void checkLength(RevisionScan& scan, const ShowProject& project) {
    const auto limit = ShowRules::longestSongFrames(project.sampleRate);
    std::int64_t latestEnd = 0;
    for (const auto& stem : scan.stems)
        if (const auto end = stem.endFrame()) latestEnd = std::max(latestEnd, *end);
    const auto requested = scan.revision.lengthFrames.value_or(latestEnd);
    scan.songFrames = requested >= 1 && requested <= limit ? requested : 0;
    if (scan.songFrames == 0 || scan.songFrames < latestEnd)
        scan.problems.push_back("輸出長度須涵蓋每個stem與尾音，上限60分鐘。");
    for (const auto& stem : scan.stems)
        if (stem.frames != scan.stems.front().frames) {
            scan.notes.push_back("stem原始長度不同。匯出只補靜音，完整保留各軌音訊。");
            break;
        }
}

void checkTempo(RevisionScan& scan, const ShowProject& project) {
    const auto& tempo = *scan.tempo;
    const SampleClock clock(tempo, project.sampleRate);
    const auto lastTick = clock.lastTickBefore(scan.songFrames);
    if (tempo.tempos.back().tick > lastTick || tempo.meters.back().tick > lastTick)
        scan.problems.push_back("速度或拍號事件落在音訊範圍外。");
    for (const auto& cue : scan.revision.cues)
        if (cue.tick < 0 || cue.tick > lastTick || unicode::trimmed(cue.name).empty())
            scan.problems.push_back("Cue「" + cue.name + "」缺名稱或超出音訊範圍。");
    if (clock.clickCount(lastTick) > clickBound)
        scan.problems.push_back("單曲click事件超過50,000，請檢查拍號或速度。");
}

}  // namespace

RevisionScan inspect(const ShowProject::Revision& revision, const std::filesystem::path& folder,
                     const ShowProject& project) {
    RevisionScan scan;
    scan.revision = revision;
    try {
        scanStems(scan, folder, project);
    } catch (const std::exception& error) {
        scan.stems.clear();
        scan.notes.clear();
        scan.problems = {error.what()};
    }
    try {
        scan.tempo = resolveTempo(scan, folder);
    } catch (const std::exception& error) {
        scan.problems.push_back(error.what());
        scan.tempo.reset();
        scan.tempoLabel = "未設定";
    }
    checkLength(scan, project);
    if (scan.tempo) {
        try {
            checkTempo(scan, project);
        } catch (const std::exception& error) {
            scan.problems.push_back(error.what());
        }
    }
    return scan;
}

}  // namespace oravi::Velmora
