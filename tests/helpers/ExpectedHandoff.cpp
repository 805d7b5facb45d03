/*
 * Works out, from a show's manifest, the clips and the tempo and meter markers a handoff should
 * hold. Each setlist entry gets a click clip, an ltc clip when the patch has an ltc row, and one
 * clip per stem. Each song's tempo.json is read from the package, and its ticks are turned into
 * frames with a SampleClock; only markers before the next song are kept.
 */
#include "helpers/ExpectedHandoff.h"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>

#include "support/TempDir.h"
#include "tempo/SampleClock.h"
#include "tempo/TempoMap.h"

namespace oravi::test {

std::set<ExpectedClip> expectedClips(const ShowManifest& manifest) {
    std::map<std::string, const ShowProject::Patch*> rows;
    for (const auto& row : manifest.patch) rows[row.role] = &row;
    std::set<ExpectedClip> clips;
    for (std::size_t i = 0; i < manifest.setlist.size(); ++i) {
        const auto& song = manifest.setlist[i];
        const auto next =
            i + 1 < manifest.setlist.size() ? manifest.setlist[i + 1].startFrame : song.endFrame;
        std::vector<std::string> roles{"click"};
        if (rows.count("ltc")) roles.push_back("ltc");
        for (const auto& stem : song.stems) roles.push_back(stem.role);
        for (const auto& role : roles) {
            // Every role, click included, needs a patch row, or at throws; rows sent to iem and
            // the ltc clip stop at the next entry's start.
            const bool cut = rows.at(role)->destination == ShowProject::Destination::iem || role == "ltc";
            // An entry over 0 to 48000, followed by one at 43200, gives cut clips 43200 long and
            // the rest 48000 long.
            const auto until = cut ? std::min(next, song.endFrame) : song.endFrame;
            clips.insert(
                {role, "Audio/" + song.id() + "/" + role + ".wav", song.startFrame, until - song.startFrame});
        }
    }
    return clips;
}

ExpectedTempo expectedTempo(const ShowManifest& manifest, const std::filesystem::path& package) {
    ExpectedTempo expected;
    for (std::size_t i = 0; i < manifest.setlist.size(); ++i) {
        const auto& song = manifest.setlist[i];
        const auto map =
            nlohmann::json::parse(readFile(package / song.folder / "tempo.json")).get<TempoMap>();
        const SampleClock clock(map, manifest.sampleRate);
        const auto last = i + 1 == manifest.setlist.size();
        const auto stop = last ? song.endFrame : manifest.setlist[i + 1].startFrame;
        // Before another song the grid is the song's own up to its last bar line; the bar from
        // there bridges to the next song.
        std::int64_t lastBar = 0;
        for (std::size_t m = 0; m < map.meters.size() && !last; ++m) {
            // Ticks per bar: with ppq 480, a 6/8 bar is 4·480·6/8 = 1440.
            const auto bar = 4 * map.ppq * map.meters[m].numerator / map.meters[m].denominator;
            const auto end = m + 1 < map.meters.size() ? map.meters[m + 1].tick : largestTick;
            for (auto tick = map.meters[m].tick; tick < end && song.startFrame + clock.frameAt(tick) < stop;
                 tick += bar)
                lastBar = tick;
        }
        const auto kept = [&](std::int64_t tick) {
            // A marker on the last bar line itself is left out, since that bar belongs to the
            // bridge.
            return song.startFrame + clock.frameAt(tick) < stop && (last || tick < lastBar);
        };
        const auto inForce = [&](std::int64_t tick) {
            // The last listed tempo at or before the tick wins, so tempos must come in tick order;
            // 500000 microseconds a quarter gives 120 bpm.
            double bpm = 0;
            for (const auto& tempo : map.tempos)
                if (tempo.tick <= tick) bpm = 60000000.0 / static_cast<double>(tempo.microsecondsPerQuarter);
            return bpm;
        };
        for (const auto& tempo : map.tempos)
            if (kept(tempo.tick))
                expected.tempos.insert({song.startFrame + clock.frameAt(tempo.tick), inForce(tempo.tick)});
        for (const auto& meter : map.meters)
            if (kept(meter.tick)) {
                expected.meters.insert(
                    {song.startFrame + clock.frameAt(meter.tick), meter.numerator, meter.denominator});
                // Each kept meter change also carries the tempo in force at the same frame.
                expected.tempos.insert({song.startFrame + clock.frameAt(meter.tick), inForce(meter.tick)});
            }
    }
    return expected;
}

}  // namespace oravi::test
