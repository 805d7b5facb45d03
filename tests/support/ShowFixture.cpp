/*
 * Builds a show worksheet as JSON in memory, writes WAV stems into a temporary folder owned by the
 * fixture, and reads the show back with Velmora::read. Tests edit `worksheet`, often through
 * revision(), and add stems under a revision's folder. They then call load(), which saves first,
 * so every edit made before load() is on disk when it is read.
 */
#include "support/ShowFixture.h"

#include <cmath>

#include "base/JSONText.h"
#include "inspect/ShowReading.h"

namespace oravi::test {

using nlohmann::json;

// The title is built from the id, so revision "v1" is titled "Revision v1"; the cue list starts
// empty.
json defaultRevision(const std::string& id, const std::string& folder) {
    return {{"id", id},
            {"title", "Revision " + id},
            {"folder", folder},
            {"commonStart", true},
            {"lengthFrames", 48000},
            {"tempo",
             {{"ppq", 960},
              {"tempos", {{{"tick", 0}, {"microsecondsPerQuarter", 500000}}}},
              {"meters", {{{"tick", 0}, {"numerator", 4}, {"denominator", 4}}}}}},
            {"cues", json::array()}};
}

ShowFixture::ShowFixture() {
    // The setlist entry names song "a" and revision "v1", the ids of the single song and its
    // defaultRevision below, so renaming one without the other leaves the entry naming ids this
    // worksheet lacks.
    worksheet = {
        {"schema", 1},
        {"title", "Test Show"},
        {"sampleRate", 48000},
        {"timecodeFPS", 25},
        {"patch",
         {{{"role", "drums"}, {"destination", "FOH"}, {"ports", {1, 2}}},
          {{"role", "bass"}, {"destination", "FOH"}, {"ports", {3}}},
          {{"role", "click"}, {"destination", "IEM"}, {"ports", {9}}}}},
        {"songs", {{{"id", "a"}, {"title", "Song A"}, {"revisions", {defaultRevision("v1", "songs/a")}}}}},
        {"setlist",
         {{{"id", "e1"},
           {"song", "a"},
           {"revision", "v1"},
           {"overlapFrames", 0},
           {"timecodeStartFrame", 0}}}}};
}

json& ShowFixture::revision(std::size_t song, std::size_t index) {
    // Non-const nlohmann::json indexing: an index past the end of an array grows it with nulls
    // instead of throwing.
    return worksheet["songs"][song]["revisions"][index];
}

std::filesystem::path ShowFixture::addStem(const std::string& folder, const std::string& name,
                                           const WAVFormat& format, std::uint64_t frames,
                                           std::optional<std::uint64_t> timeReference, int seed) {
    const auto file = dir_ / folder / name;
    std::filesystem::create_directories(file.parent_path());
    const auto sample = [seed](std::uint64_t frame, std::uint16_t channel) {
        // Amplitude 0.5 keeps samples inside [-1, 1]; seed scales the frequency (seed 1 gives 0.02
        // radians per frame) and channel shifts the phase, so the channels of one stem differ too.
        return 0.5 * std::sin(0.01 * static_cast<double>(frame) * (seed + 1) + channel);
    };
    writeFile(file, wavFile(format, frames, timeReference, sample));
    return file;
}

void ShowFixture::addDefaultStems(const std::string& folder) {
    addStem(folder, "drums.wav", pcmFormat(2, 48000, 24), 48000, std::nullopt, 1);
    addStem(folder, "bass.wav", pcmFormat(1, 48000, 16), 48000, std::nullopt, 2);
}

void ShowFixture::save() const { writeFile(worksheetPath(), oravi::json(worksheet)); }

LoadedShow ShowFixture::load() const {
    // Saving first means load() always reads the worksheet as it is now, not as an earlier save()
    // left it.
    save();
    return Velmora::read(worksheetPath());
}

}  // namespace oravi::test
