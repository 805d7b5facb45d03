#include "inspect/SongInspection.h"

#include <algorithm>
#include <map>
#include <semaphore>
#include <set>
#include <thread>

#include "base/GuardedFiles.h"
#include "base/Messages.h"
#include "base/Parallel.h"
#include "base/UnicodeText.h"
#include "inspect/FolderListing.h"
#include "inspect/InspectionTexts.h"
#include "inspect/RevisionMIDI.h"
#include "inspect/StemAnalysis.h"
#include "model/ShowRules.h"
#include "tempo/SampleClock.h"

namespace oravi::Velmora {

namespace {

constexpr std::int64_t clickBound = 50000;

// "50,000": the bound as the message has always written it.
std::string groupedDigits(std::int64_t value) {
    const auto digits = std::to_string(value);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

// The stems being read at any moment, across every revision inspected side by side: one per core.
// Revisions share out the cores and each revision shares out its stems again, which would otherwise
// read up to cores² files at once. One reader per core keeps every core hashing when the files are
// cached. Read cold, on the virtual disk this was measured on, two readers at once were never slower
// than one and often faster, and four about as fast as two: more readers than cores gain nothing
// there and only add seeking on a drive that pays for it.
class StemReadSlots {
public:
    class Held {
    public:
        explicit Held(StemReadSlots& slots) : slots_(slots) { slots_.free_.acquire(); }
        ~Held() { slots_.free_.release(); }
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;

    private:
        StemReadSlots& slots_;
    };

    static StemReadSlots& shared() {
        static StemReadSlots slots(std::clamp(std::thread::hardware_concurrency(), 1u, 256u));
        return slots;
    }

private:
    explicit StemReadSlots(unsigned count) : free_(count) {}
    std::counting_semaphore<256> free_;
};

// The song's length: the worksheet's, or else up to the latest end of a placed stem; 0 when that is
// not a length a song may have. `latestEnd` is that latest end, which the length must cover.
struct SongLength {
    std::int64_t frames = 0;
    std::int64_t latestEnd = 0;
    bool holds() const { return frames != 0 && frames >= latestEnd; }
};
SongLength songLength(const std::vector<Stem>& stems, const ShowProject::Revision& revision,
                      const ShowProject& project) {
    const auto limit = ShowRules::longestSongFrames(project.sampleRate);
    SongLength length;
    for (const auto& stem : stems)
        if (const auto end = stem.endFrame()) length.latestEnd = std::max(length.latestEnd, *end);
    const auto requested = revision.lengthFrames.value_or(length.latestEnd);
    length.frames = requested >= 1 && requested <= limit ? requested : 0;
    return length;
}

// Stems, placements without a file, stem problems, role conflicts and identical-content notes.
// Throws for a folder that cannot be listed or holds the wrong number of files.
void scanStems(RevisionScan& scan, const std::filesystem::path& folder, const ShowProject& project,
               const ReadAlong& along) {
    const auto names = listStemFiles(folder);
    require(!names.empty() && names.size() <= 256, "歌曲資料夾須包含1至256個WAV/BWF。",
            "The song folder must hold 1 to 256 WAV/BWF files.");

    scan.stems.resize(names.size());
    if (!along) {
        parallelFor(names.size(), [&](std::size_t i) {
            const StemReadSlots::Held slot(StemReadSlots::shared());
            scan.stems[i] = stem(folder / names[i], scan.revision, project);
        });
    } else {
        // Every header first: the song's length is known before the first byte of audio is read.
        parallelFor(names.size(), [&](std::size_t i) {
            const StemReadSlots::Held slot(StemReadSlots::shared());
            scan.stems[i] = placedStem(folder / names[i], scan.revision, project);
        });
        const bool allToHash = std::all_of(scan.stems.begin(), scan.stems.end(),
                                           [](const Stem& stem) { return stem.problems.empty(); });
        const auto length = songLength(scan.stems, scan.revision, project);
        parallelFor(names.size(), [&](std::size_t i) {
            const StemReadSlots::Held slot(StemReadSlots::shared());
            auto& stem = scan.stems[i];
            std::unique_ptr<StemReadAlong> reader;
            // Reading along is extra: should asking for it fail, the stem is read as usual.
            try {
                if (allToHash && length.holds()) reader = along(i, stem, length.frames);
            } catch (const std::exception&) {
            }
            stem = fingerprintedStem(
                std::move(stem),
                reader ? BlockObserver([&](std::uint64_t offset, const std::uint8_t* bytes,
                                           std::size_t size) { reader->block(offset, bytes, size); })
                       : BlockObserver());
        });
    }

    if (scan.revision.stems) {
        const std::set<std::string> listed(names.begin(), names.end());
        for (const auto& [name, placement] : *scan.revision.stems)  // std::map: already ascending
            if (!listed.count(name))
                scan.problems.push_back(stored(InspectionTexts::namedStemMissing, {name}));
    }
    for (const auto& stem : scan.stems)
        for (const auto& problem : stem.problems)
            scan.problems.push_back(stored(InspectionTexts::stemProblem, {stem.sourceName, problem}));

    std::map<std::string, int> roleCounts;
    for (const auto& stem : scan.stems)
        if (!stem.role.empty()) ++roleCounts[stem.role];
    for (const auto& [role, count] : roleCounts)
        if (count > 1) scan.problems.push_back(stored(InspectionTexts::roleTwice, {role}));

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
    for (const auto& joined : identical)
        scan.notes.push_back(stored(InspectionTexts::identicalContent, {joined}));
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
    scan.tempoLabel = stored(InspectionTexts::tempoFromWorksheet);
    return *revision.tempo;
}

void checkLength(RevisionScan& scan, const ShowProject& project) {
    const auto length = songLength(scan.stems, scan.revision, project);
    scan.songFrames = length.frames;
    if (!length.holds())
        scan.problems.push_back(
            stored(InspectionTexts::lengthUncovered, {std::to_string(ShowRules::longestSongMinutes)}));
    for (const auto& stem : scan.stems)
        if (stem.frames != scan.stems.front().frames) {
            scan.notes.push_back(stored(InspectionTexts::lengthsDiffer));
            break;
        }
}

void checkTempo(RevisionScan& scan, const ShowProject& project) {
    const auto& tempo = *scan.tempo;
    const SampleClock clock(tempo, project.sampleRate);
    const auto lastTick = clock.lastTickBefore(scan.songFrames);
    if (tempo.tempos.back().tick > lastTick || tempo.meters.back().tick > lastTick)
        scan.problems.push_back(stored(InspectionTexts::tempoOutsideAudio));
    for (const auto& cue : scan.revision.cues)
        if (cue.tick < 0 || cue.tick > lastTick || unicode::trimmed(cue.name).empty())
            scan.problems.push_back(stored(InspectionTexts::cueUnusable, {cue.name}));
    if (clock.clickCount(lastTick) > clickBound)
        scan.problems.push_back(stored(InspectionTexts::tooManyClicks, {groupedDigits(clickBound)}));
}

}  // namespace

RevisionScan inspect(const ShowProject::Revision& revision, const std::filesystem::path& folder,
                     const ShowProject& project, const ReadAlong& along) {
    RevisionScan scan;
    scan.revision = revision;
    try {
        scanStems(scan, folder, project, along);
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
        scan.tempoLabel = stored(InspectionTexts::tempoNotSet);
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
