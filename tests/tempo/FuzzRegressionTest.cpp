// Replays every kept fuzz input (seeds and the inputs that once failed) through the fuzz targets'
// own entry points, so a fixed fault stays fixed in the ordinary test run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#define LLVMFuzzerTestOneInput smfReaderFuzzInput
#include "../../fuzz/smf_reader.cpp"  // NOLINT(bugprone-suspicious-include): replays the target itself
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput tempoRoundTripFuzzInput
#include "../../fuzz/tempo_roundtrip.cpp"  // NOLINT(bugprone-suspicious-include)
#undef LLVMFuzzerTestOneInput

namespace oravi {
namespace {

std::vector<std::filesystem::path> keptInputs(const char* target) {
    const auto folder = std::filesystem::path(__FILE__).parent_path() / "../../fuzz/corpus" / target;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file()) files.push_back(entry.path());
    return files;
}

std::vector<std::uint8_t> contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FuzzRegression, SMFReaderInputs) {
    const auto files = keptInputs("smf_reader");
    ASSERT_FALSE(files.empty());
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        const auto bytes = contents(file);
        EXPECT_EQ(smfReaderFuzzInput(bytes.data(), bytes.size()), 0);
    }
}

TEST(FuzzRegression, TempoRoundTripInputs) {
    const auto files = keptInputs("tempo_roundtrip");
    ASSERT_FALSE(files.empty());
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        const auto bytes = contents(file);
        EXPECT_EQ(tempoRoundTripFuzzInput(bytes.data(), bytes.size()), 0);
    }
}

}  // namespace
}  // namespace oravi
