/*
 * Loads a show package into a PlaybackTimeline after checking it from the manifest outward. load
 * reads show.json under a size bound with duplicate keys refused and checks format and routing
 * with checkPackage. It then requires unique roles, a single-port click and unique entry ids,
 * hashes every listed media file through verifyMedia, and confirms show.json did not change
 * meanwhile. Next it walks the setlist to check timing and stems, turning each stem into a Clip,
 * and finally compares the manifest with its tables through checkManifestTables. Every check
 * throws on failure, so a returned timeline has passed all of them.
 */
#include "package/PlaybackTimeline.h"

#include <exception>
#include <map>
#include <set>

#include "base/Fingerprint.h"
#include "base/GuardedFiles.h"
#include "base/JSONParse.h"
#include "base/Messages.h"
#include "base/Parallel.h"
#include "model/ShowRules.h"
#include "package/ManifestTables.h"
#include "package/PackageLayout.h"
#include "package/PlayableFormat.h"
#include "wav/WAVFileHeaderReader.h"

namespace oravi {

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t manifestBound = 33554432;

void checkPackage(const ShowManifest& manifest) {
    // Requires schema 1, a sample rate ShowRules allows, and 1 to 500 songs.
    require(manifest.schema == 1 && ShowRules::isAllowedSampleRate(manifest.sampleRate) &&
                !manifest.setlist.empty() && manifest.setlist.size() <= 500,
            "演出包格式或取樣率不支援。", "This show package format or sample rate is not supported.");

    std::vector<std::int64_t> ports;
    for (const auto& row : manifest.patch) ports.insert(ports.end(), row.ports.begin(), row.ports.end());
    const std::set<std::int64_t> distinct(ports.begin(), ports.end());
    // The ports of all rows together must be non-empty, at most 256, free of repeats and within
    // 1..256; the empty test comes first, so the set's begin and rbegin are only read when it has
    // members.
    require(!ports.empty() && ports.size() <= 256 && distinct.size() == ports.size() &&
                *distinct.begin() >= 1 && *distinct.rbegin() <= 256,
            "實體輸出有重複或超出範圍。", "The patch repeats a physical output or uses one out of range.");

    for (const auto& row : manifest.patch) {
        // Every row must drive one or two ports and pass ShowRules' routing rule for its role and
        // destination.
        const bool safe =
            ShowRules::isMonoOrStereo(row.ports.size()) && ShowRules::routesSafely(row.role, row.destination);
        require(safe, "演出包有不安全的Click／Guide／LTC路由。",
                "The show package routes Click, Guide or LTC unsafely.");
    }
}

// Hashes every media file (both cores; the files are independent) and reports the first failure
// in path order, as a one-by-one check would.
std::map<std::string, fs::path> verifyMedia(const ShowManifest& manifest, const fs::path& root,
                                            ProgressTracker& tracker) {
    // One slot per manifest path, filled in later by the workers, so failures can be reported
    // after all hashing in the map's path order rather than in finishing order.
    struct Check {
        std::string path;
        std::string digest;
        fs::path url;
        std::string actual;
        std::exception_ptr failure;
    };
    std::vector<Check> checks;
    for (const auto& [path, digest] : manifest.media) checks.push_back({path, digest, {}, {}, nullptr});
    for (auto& check : checks) {
        try {
            // A path that cannot be resolved under root does not stop the loop; its exception
            // waits in its slot and the file is not hashed.
            check.url = Velmora::child(check.path, root);
        } catch (...) {
            check.failure = std::current_exception();
        }
    }
    if (tracker.active()) {
        std::int64_t total = 0;
        for (const auto& check : checks) {
            std::error_code ignored;
            // The progress total counts only files whose size could be read; unresolved paths
            // count zero.
            const auto size = check.failure ? 0 : fs::file_size(check.url, ignored);
            if (!ignored) total += static_cast<std::int64_t>(size);
        }
        tracker.begin(ProgressStep::verifying, total);
    }
    const ProgressScope scope(&tracker);
    // Each worker writes only its own slot, so the workers share no other state.
    parallelFor(checks.size(), [&](std::size_t i) {
        auto& check = checks[i];
        if (check.failure) return;
        try {
            check.actual = fingerprint(check.url);
        } catch (...) {
            check.failure = std::current_exception();
        }
    });
    // Cancellation is checked once all hashing has returned, before any result is reported.
    tracker.checkCancelled();
    tracker.finish();
    std::map<std::string, fs::path> verified;
    for (const auto& check : checks) {
        // Checked path by path: a stored failure is rethrown before that path's digest is
        // compared, and the loop stops at the first problem.
        if (check.failure) std::rethrow_exception(check.failure);
        require(check.actual == check.digest, [&] {
            return uiText(check.path + "驗證失敗，請重新匯出演出包。",
                          check.path + " failed its checksum. Export the show package again.");
        });
        // verified maps each manifest media path to its resolved file under root.
        verified[check.path] = check.url;
    }
    return verified;
}

}  // namespace

std::optional<std::size_t> PlaybackTimeline::songIndex(std::int64_t frame) const {
    // Scans from the last song back, so the later song wins in an overlap: with [0,1000) and
    // [900,2000), frame 950 gives 1; a frame outside every song gives nullopt.
    for (auto i = manifest.setlist.size(); i-- > 0;) {
        const auto& entry = manifest.setlist[i];
        if (entry.startFrame <= frame && frame < entry.endFrame) return i;
    }
    return std::nullopt;
}

PlaybackTimeline PlaybackTimeline::load(const fs::path& url, ProgressObserver* progress) {
    ProgressTracker tracker(progress);
    PlaybackTimeline timeline;
    timeline.root = resolvedPath(url);
    const auto manifestURL = timeline.root / PackageLayout::manifestFile;
    // The manifest is read once under manifestBound and parsed from these bytes.
    const auto bytes = boundedFile(manifestURL, manifestBound);
    // A key given twice would let two readers of the same manifest see different shows.
    timeline.manifest = decodeJSONFile(url / PackageLayout::manifestFile, [&] {
        return parseJSON(bytes, DuplicateKeys::refuse).get<ShowManifest>();
    });
    const auto& manifest = timeline.manifest;

    checkPackage(manifest);
    std::map<std::string, const ShowProject::Patch*> routing;
    // Indexes patch rows by role, refusing a role listed twice; the pointers into manifest.patch
    // are used only within load.
    for (const auto& row : manifest.patch)
        require(routing.emplace(row.role, &row).second, "路由角色重複。", "A routing role appears twice.");
    const auto click = routing.find(std::string(PackageLayout::clickRole));
    require(click != routing.end() && click->second->ports.size() == 1, "缺少獨立click埠。",
            "There is no dedicated click output.");
    std::set<std::string> entryIDs;
    for (const auto& entry : manifest.setlist)
        require(entryIDs.insert(entry.id()).second, "歌單項目重複。", "The setlist has a duplicate entry.");

    // show.json is hashed before and after media verification; differing hashes fail the load, and
    // the first hash becomes the packageID.
    timeline.packageID = fingerprint(manifestURL);
    const auto verified = verifyMedia(manifest, timeline.root, tracker);
    require(fingerprint(manifestURL) == timeline.packageID, "讀取過程中演出清單變更。",
            "The show list changed while it was being read.");

    // Walks the songs in order, with cursor holding the previous song's end (0 before the first).
    std::int64_t previousStart = -1;
    std::int64_t cursor = 0;
    for (std::size_t i = 0; i < manifest.setlist.size(); ++i) {
        const auto& entry = manifest.setlist[i];
        const auto& title = entry.title;
        // Starts must be non-negative and strictly increasing. Each song must begin exactly
        // overlapFrames before the previous end, must end after it, and may not exceed the longest
        // length for the rate. After an end of 1000 with overlap 100, the start must be 900 and
        // the end above 1000; the first song therefore starts at 0 with no overlap.
        require(entry.startFrame >= 0 && previousStart < entry.startFrame && entry.startFrame <= cursor &&
                    cursor < entry.endFrame &&
                    entry.endFrame - entry.startFrame <= ShowRules::longestSongFrames(manifest.sampleRate) &&
                    entry.startFrame == cursor - entry.entry.overlapFrames,
                [&] { return uiText(title + "起訖有誤。", title + " has a wrong start or end."); });
        previousStart = entry.startFrame;
        cursor = entry.endFrame;

        // The set starts with the click role, so a stem named for it counts as a duplicate; the
        // LTC role is refused outright, and at least one stem is needed.
        std::set<std::string> roles{std::string(PackageLayout::clickRole)};
        bool rolesValid = !entry.stems.empty();
        for (const auto& stem : entry.stems)
            rolesValid = rolesValid && stem.role != PackageLayout::ltcRole && roles.insert(stem.role).second;
        require(rolesValid, [&] {
            return uiText(title + "有重複或保留的路由角色。",
                          title + " has a duplicate or reserved routing role.");
        });
        // Both tempo files of the song's folder must be among the verified media.
        require(verified.count(PackageLayout::tempoMIDIFile(entry.folder)) &&
                    verified.count(PackageLayout::tempoJSONFile(entry.folder)),
                [&] { return uiText(title + "缺少速度檔。", title + " has no tempo file."); });

        // cut is where the next song starts, or the song's own end for the last one: with an end
        // of 1000 and a next start of 900, cut is 900.
        const auto next =
            i + 1 < manifest.setlist.size() ? manifest.setlist[i + 1].startFrame : entry.endFrame;
        const auto cut = std::min(next, entry.endFrame);
        const auto length = entry.endFrame - entry.startFrame;
        for (const auto& stem : entry.stems) {
            const auto route = routing.find(stem.role);
            const auto file = verified.find(PackageLayout::roleFile(entry.folder, stem.role));
            require(route != routing.end() && file != verified.end(), [&] {
                return uiText(title + "缺少" + stem.role + "音訊或路由。",
                              title + " is missing " + stem.role + " audio or routing.");
            });
            const auto& row = *route->second;
            // Only the header window is read here; isPlayableInShow then judges length, rate,
            // channels against the role's port count, and encoding.
            auto header = WAVFileHeaderReader::read(file->second, WAVFileHeaderReader::defaultWindowBytes);
            require(isPlayableInShow(header.result, length, manifest.sampleRate, row.ports.size()),
                    [&] { return unplayableFormatMessage(title, stem.role); });
            header.result.sampleCount = static_cast<std::uint64_t>(length);
            // Clips for the iem destination stop at cut, so they end where the next song begins,
            // while all others run to the song's end; foh is set for rows whose destination is
            // foh.
            timeline.clips.push_back({file->second, entry.startFrame,
                                      row.destination == ShowProject::Destination::iem ? cut : entry.endFrame,
                                      header.result, row.ports,
                                      row.destination == ShowProject::Destination::foh});
        }
    }
    // Last, when the tables are known to be the fingerprinted ones and the manifest is sound.
    checkManifestTables(manifest, verified, url);

    // outputChannels is the highest port number, not the count of ports: ports 1, 2 and 8 give 8.
    std::int64_t highest = 0;
    for (const auto& row : manifest.patch)
        for (const auto port : row.ports) highest = std::max(highest, port);
    timeline.outputChannels = highest;
    return timeline;
}

}  // namespace oravi
