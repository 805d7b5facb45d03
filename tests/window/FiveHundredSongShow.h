// The generated show the window's hold measurements load: 500 songs of one short mono stem, so the
// rows, not the audio, are what the window has to cope with.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "support/RunProgram.h"

namespace oravi::test {

// Generates it into `folder`/show; its worksheet is `folder`/show/show.json.
inline void generateFiveHundredSongShow(const std::filesystem::path& folder) {
    const auto made =
        runProgram(VELMORA_SHOWGEN, {(folder / "show").string(), "--songs", "500", "--stems", "1",
                                     "--seconds", "0.05", "--channels", "1", "--bits", "16"});
    ASSERT_EQ(made.status, 0) << made.err;
}

}  // namespace oravi::test
