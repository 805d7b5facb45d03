// Replays the kept inputs of the worksheet, manifest, DAW reply and relative-path fuzz targets
// through the targets themselves, so every input that once mattered keeps being checked by the
// normal tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#define LLVMFuzzerTestOneInput worksheetDecodeFuzzInput
#include "../../fuzz/worksheet_decode.cpp"  // NOLINT(bugprone-suspicious-include): replays the target itself
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput manifestDecodeFuzzInput
#include "../../fuzz/manifest_decode.cpp"  // NOLINT(bugprone-suspicious-include)
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput dawReplyFuzzInput
#include "../../fuzz/daw_reply.cpp"  // NOLINT(bugprone-suspicious-include)
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput childPathFuzzInput
#include "../../fuzz/child_path.cpp"  // NOLINT(bugprone-suspicious-include)
#undef LLVMFuzzerTestOneInput

namespace oravi {
namespace {

void replay(const char* target, int (*input)(const std::uint8_t*, std::size_t)) {
    const auto folder = std::filesystem::path(__FILE__).parent_path() / "../../fuzz/corpus" / target;
    std::size_t replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                              std::istreambuf_iterator<char>()};
        EXPECT_EQ(input(bytes.data(), bytes.size()), 0);
        ++replayed;
    }
    EXPECT_GT(replayed, 0u) << "no kept inputs for " << target;
}

TEST(InputFuzzRegression, WorksheetInputs) { replay("worksheet_decode", worksheetDecodeFuzzInput); }
TEST(InputFuzzRegression, ManifestInputs) { replay("manifest_decode", manifestDecodeFuzzInput); }
TEST(InputFuzzRegression, DAWReplyInputs) { replay("daw_reply", dawReplyFuzzInput); }

// Each path is refused, or resolves inside the target's small tree of folders and links without
// passing a link. The target builds that tree once under /tmp; it is removed afterwards.
TEST(InputFuzzRegression, RelativePathInputs) {
    struct RemoveTargetTree {
        ~RemoveTargetTree() {
            std::error_code ignored;
            std::filesystem::remove_all(tree(), ignored);
        }
    } cleanUp;
    replay("child_path", childPathFuzzInput);
}

}  // namespace
}  // namespace oravi
