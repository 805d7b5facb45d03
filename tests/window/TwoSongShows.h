// Worksheets of two songs, a and b, each with a drums and a bass stem, for the window's tests.
#pragma once

#include <cstdint>

#include "support/ShowFixture.h"

namespace oravi::test {

// Adds song b (revision v1 in songs/b) as setlist entry e2 starting at `timecodeStart`, and the
// default stems of both songs.
inline void addSongB(ShowFixture& show, std::int64_t timecodeStart) {
    show.worksheet["songs"].push_back(
        {{"id", "b"}, {"title", "Song B"}, {"revisions", {defaultRevision("v1", "songs/b")}}});
    show.worksheet["setlist"].push_back({{"id", "e2"},
                                         {"song", "b"},
                                         {"revision", "v1"},
                                         {"overlapFrames", 0},
                                         {"timecodeStartFrame", timecodeStart}});
    show.addDefaultStems("songs/a");
    show.addDefaultStems("songs/b");
}

// Two songs whose timecode blocks collide (the first runs 25 frames from 0; the second starts at 10),
// or not, as asked: the export refuses the second when they do.
struct CollidingShow : ShowFixture {
    explicit CollidingShow(std::int64_t secondStart = 10) {
        addSongB(*this, secondStart);
        save();
    }
};

// Song a with a second revision v2, so moves, revision changes and stem edits all have something to
// work on.
struct EditableShow : ShowFixture {
    EditableShow() {
        worksheet["songs"][0]["revisions"].push_back(defaultRevision("v2", "songs/a"));
        addSongB(*this, 250);
        save();
    }
};

}  // namespace oravi::test
