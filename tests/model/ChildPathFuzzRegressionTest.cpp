// Replays the kept inputs of the relative-path fuzz target through the target itself: each path is
// refused, or resolves inside the target's small tree of folders and links without passing a link.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#define LLVMFuzzerTestOneInput childPathFuzzInput
#include "../../fuzz/child_path.cpp"  // NOLINT(bugprone-suspicious-include): replays the target itself
#undef LLVMFuzzerTestOneInput

namespace oravi {
namespace {

// The target builds its tree once under /tmp and keeps it for the life of the process.
struct RemoveTargetTree {
    ~RemoveTargetTree() {
        std::error_code ignored;
        std::filesystem::remove_all(tree(), ignored);
    }
};

TEST(ChildPathFuzzRegression, KeptInputsStayInsideTheFolderAndOffLinks) {
    const RemoveTargetTree cleanUp;
    const auto folder = std::filesystem::path(__FILE__).parent_path() / "../../fuzz/corpus/child_path";
    std::size_t replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_EQ(childPathFuzzInput(bytes.data(), bytes.size()), 0);
        ++replayed;
    }
    EXPECT_GT(replayed, 0u);
}

}  // namespace
}  // namespace oravi
