// Songs a and b played a, b, a: the third entry plays the first's revision again, so the export
// links its files instead of writing them twice.
#pragma once

#include <string>
#include <utility>

#include "support/ShowFixture.h"

namespace oravi::test {

inline void playSongsABA(ShowFixture& show) {
    show.addDefaultStems("songs/a");
    show.worksheet["songs"].push_back(
        {{"id", "b"}, {"title", "Song B"}, {"revisions", {defaultRevision("w1", "songs/b")}}});
    show.addStem("songs/b", "bass.wav", pcmFormat(1, 48000, 16), 24000, std::nullopt, 7);
    show.worksheet["songs"][1]["revisions"][0]["lengthFrames"] = 24000;
    auto setlist = nlohmann::json::array();
    std::int64_t timecode = 0;
    for (const auto& [id, song] : {std::pair{"e1", "a"}, {"e2", "b"}, {"e3", "a"}}) {
        setlist.push_back({{"id", id},
                           {"song", song},
                           {"revision", std::string(song) == "a" ? "v1" : "w1"},
                           {"overlapFrames", 0},
                           {"timecodeStartFrame", timecode}});
        timecode += 1000;
    }
    show.worksheet["setlist"] = setlist;
}

}  // namespace oravi::test
