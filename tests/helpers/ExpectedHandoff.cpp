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
            const bool cut = rows.at(role)->destination == ShowProject::Destination::iem || role == "ltc";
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
        const auto stop =
            i + 1 < manifest.setlist.size() ? manifest.setlist[i + 1].startFrame : song.endFrame;
        const auto inForce = [&](std::int64_t tick) {
            double bpm = 0;
            for (const auto& tempo : map.tempos)
                if (tempo.tick <= tick) bpm = 60000000.0 / static_cast<double>(tempo.microsecondsPerQuarter);
            return bpm;
        };
        for (const auto& tempo : map.tempos)
            if (song.startFrame + clock.frameAt(tempo.tick) < stop)
                expected.tempos.insert({song.startFrame + clock.frameAt(tempo.tick), inForce(tempo.tick)});
        for (const auto& meter : map.meters)
            if (song.startFrame + clock.frameAt(meter.tick) < stop) {
                expected.meters.insert(
                    {song.startFrame + clock.frameAt(meter.tick), meter.numerator, meter.denominator});
                expected.tempos.insert({song.startFrame + clock.frameAt(meter.tick), inForce(meter.tick)});
            }
    }
    return expected;
}

}  // namespace oravi::test
