/*
 * Builds the two-song show package the DAW tests import, and finds the staging folders an import
 * leaves behind. exportTwoSongPackage starts from ShowFixture's defaults and adds three things: a
 * guide patch on IEM port 10, a second song with its own tempo map and setlist entry, and stems
 * for both songs. It then exports the show and returns the canonical path. stagingFolders scans
 * only the direct children of one folder, matching on a name prefix.
 */
#include "daw/DAWFixture.h"

#include "export/PackageWriter.h"
#include "support/ShowFixture.h"

namespace oravi::test {

namespace fs = std::filesystem;
using nlohmann::json;

fs::path exportTwoSongPackage(const TempDir& folder) {
    ShowFixture show;
    // Only song B gets a guide stem below, so this role first appears in the second scene.
    show.worksheet["patch"].push_back({{"role", "guide"}, {"destination", "IEM"}, {"ports", {10}}});
    auto songB = defaultRevision("v1", "songs/b");
    // PPQ 480, with 500000 µs per quarter (120 BPM) at tick 0 and 400000 µs (150 BPM) at tick 240.
    // On the DAW's 960 ticks per quarter, that second change lands at tick 480.
    songB["tempo"] = {{"ppq", 480},
                      {"tempos",
                       {{{"tick", 0}, {"microsecondsPerQuarter", 500000}},
                        {{"tick", 240}, {"microsecondsPerQuarter", 400000}}}},
                      {"meters", {{{"tick", 0}, {"numerator", 4}, {"denominator", 4}}}}};
    show.worksheet["songs"].push_back({{"id", "b"}, {"title", "Song B"}, {"revisions", {songB}}});
    show.worksheet["setlist"].push_back(
        {{"id", "e2"}, {"song", "b"}, {"revision", "v1"}, {"overlapFrames", 0}, {"timecodeStartFrame", 50}});
    show.addDefaultStems("songs/a");
    show.addStem("songs/b", "bass.wav", pcmFormat(1, 48000, 16), 48000, std::nullopt, 3);
    show.addStem("songs/b", "guide.wav", pcmFormat(1, 48000, 16), 48000, std::nullopt, 4);
    const auto package = folder / "pkg";
    Velmora::exportShow(show.load(), package);
    // canonical resolves any links in the temporary path, so callers can compare the result with
    // the paths the import logs.
    return fs::canonical(package);
}

std::vector<fs::path> stagingFolders(const fs::path& parent) {
    std::vector<fs::path> found;
    for (const auto& item : fs::directory_iterator(parent))
        if (item.path().filename().string().rfind(".oravi-daw-import-", 0) == 0) found.push_back(item.path());
    return found;
}

}  // namespace oravi::test
