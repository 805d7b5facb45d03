// Two songs whose timecode blocks collide (the first runs 25 frames from 0; the second starts at 10),
// or not, as asked: the export refuses the second when they do.
#pragma once

#include <cstdint>

#include "support/ShowFixture.h"

namespace oravi::test {

struct CollidingShow : ShowFixture {
    explicit CollidingShow(std::int64_t secondStart = 10) {
        worksheet["songs"].push_back(
            {{"id", "b"}, {"title", "Song B"}, {"revisions", {defaultRevision("v1", "songs/b")}}});
        worksheet["setlist"].push_back({{"id", "e2"},
                                        {"song", "b"},
                                        {"revision", "v1"},
                                        {"overlapFrames", 0},
                                        {"timecodeStartFrame", secondStart}});
        addDefaultStems("songs/a");
        addDefaultStems("songs/b");
        save();
    }
};

}  // namespace oravi::test
