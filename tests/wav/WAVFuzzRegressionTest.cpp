// Replays the inputs kept from fuzzing the chunk walker, with the fuzz target's own checks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// The fuzz target's checks and its entry point; the entry point is never called here.
#include "../../fuzz/wav_chunk_walker.cpp"

namespace oravi {
namespace {

namespace fs = std::filesystem;

TEST(WAVFuzzRegression, KeptChunkWalkerInputsPassEveryCheck) {
    const fs::path corpus = fs::path(__FILE__).parent_path() / "../../fuzz/corpus/wav_chunk_walker";
    ASSERT_TRUE(fs::is_directory(corpus)) << corpus;
    int replayed = 0;
    for (const auto& entry : fs::directory_iterator(corpus)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                              std::istreambuf_iterator<char>()};
        EXPECT_EQ(fuzz::checkChunkWalk(bytes), "") << entry.path().filename();
        ++replayed;
    }
    EXPECT_GT(replayed, 0);
}

}  // namespace
}  // namespace oravi
