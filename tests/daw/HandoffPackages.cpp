/*
 * Exports one fixture show twice. It adds a patch entry, song A's cues and a second song with
 * three stems, then exports to first(). It then bounces e2's drums again on the same fixture and
 * exports to second(), so the two packages differ only in that stem.
 */
#include "daw/HandoffPackages.h"

#include "export/PackageWriter.h"
#include "support/ShowFixture.h"

namespace oravi::test {

using nlohmann::json;

HandoffPackages::HandoffPackages() {
    ShowFixture show;
    show.worksheet["patch"].push_back({{"role", "keys"}, {"destination", "FOH"}, {"ports", {5, 7}}});
    show.revision()["cues"] = {{{"tick", 0}, {"name", "Intro"}}, {{"tick", 960}, {"name", "=Drop"}}};
    show.addDefaultStems("songs/a");

    auto b = defaultRevision("v1", "songs/b");
    b["lengthFrames"] = 96000;
    // 1000000 µs per quarter is 60 bpm from tick 1920, the same tick as the 3/4 meter.
    b["tempo"]["tempos"].push_back({{"tick", 1920}, {"microsecondsPerQuarter", 1000000}});
    b["tempo"]["meters"].push_back({{"tick", 1920}, {"numerator", 3}, {"denominator", 4}});
    // The cues are listed out of tick order, and one name holds double quotes.
    b["cues"] = {{{"tick", 2400}, {"name", "Outro"}}, {{"tick", 1920}, {"name", "Say \"Hi\""}}};
    show.worksheet["songs"].push_back({{"id", "b"}, {"title", "Song B"}, {"revisions", {b}}});
    show.worksheet["setlist"].push_back({{"id", "e2"},
                                         {"song", "b"},
                                         {"revision", "v1"},
                                         {"overlapFrames", 4800},
                                         {"timecodeStartFrame", 90000}});
    show.addStem("songs/b", "drums.wav", pcmFormat(2, 48000, 24), 96000, std::nullopt, 3);
    show.addStem("songs/b", "bass.wav", pcmFormat(1, 48000, 16), 96000, std::nullopt, 4);
    show.addStem("songs/b", "keys.wav", floatFormat(2, 48000), 96000, std::nullopt, 5);
    Velmora::exportShow(show.load(), first());

    // This differs from the drums added above only in its last argument.
    show.addStem("songs/b", "drums.wav", pcmFormat(2, 48000, 24), 96000, std::nullopt, 9);
    Velmora::exportShow(show.load(), second());
}

// The path comes from the build's bundle folder macro, so it points into the built bundle.
std::string corvaneProgram() { return std::string(VELMORA_BUNDLE_DIR) + "/Contents/Helpers/Corvane"; }

}  // namespace oravi::test
