// A worksheet with two songs with stems, the first with two revisions, so moves, revision changes
// and stem edits all have something to work on.
#pragma once

#include "support/ShowFixture.h"

namespace oravi::test {

struct EditableShow : ShowFixture {
    EditableShow() {
        worksheet["songs"].push_back(
            {{"id", "b"}, {"title", "Song B"}, {"revisions", {defaultRevision("v1", "songs/b")}}});
        worksheet["songs"][0]["revisions"].push_back(defaultRevision("v2", "songs/a"));
        worksheet["setlist"].push_back({{"id", "e2"},
                                        {"song", "b"},
                                        {"revision", "v1"},
                                        {"overlapFrames", 0},
                                        {"timecodeStartFrame", 250}});
        addDefaultStems("songs/a");
        addDefaultStems("songs/b");
        save();
    }
};

}  // namespace oravi::test
