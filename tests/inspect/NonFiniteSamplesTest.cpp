// The scan for float samples that are not numbers, as it rides along with the fingerprint's reads:
// blocks cut anywhere, a data chunk that starts at any byte, and values that only look extreme.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "inspect/NonFiniteSamples.h"

namespace oravi {
namespace {

std::vector<std::uint8_t> fileWith(std::size_t dataOffset, const std::vector<float>& samples) {
    std::vector<std::uint8_t> bytes(dataOffset, 0xFF);  // header bytes that would read as NaN
    for (const auto value : samples) {
        const auto word = std::bit_cast<std::uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(word >> shift));
    }
    bytes.insert(bytes.end(), 7, 0xFF);  // a trailing chunk, never looked at
    return bytes;
}

TEST(NonFiniteSamples, FoundWhereverTheBlocksAreCut) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> samples(1000, 0.25f);
    samples[1] = 1e30f;                              // extreme, but a number
    samples[2] = std::numeric_limits<float>::max();  // the largest number
    samples[3] = std::numeric_limits<float>::denorm_min();
    samples[317] = inf;
    samples[318] = -inf;
    samples[700] = nan;
    samples[999] = -nan;
    for (const std::size_t dataOffset : {44u, 46u, 47u}) {
        const auto file = fileWith(dataOffset, samples);
        for (const std::size_t block : {1u, 3u, 5u, 64u, 4096u, 100000u}) {
            NonFiniteSamples scan(dataOffset, samples.size() * 4);
            for (std::size_t at = 0; at < file.size(); at += block)
                scan.feed(at, file.data() + at, std::min(block, file.size() - at));
            EXPECT_EQ(scan.count(), 4) << dataOffset << " " << block;
            EXPECT_EQ(scan.first(), 317) << dataOffset << " " << block;
        }
    }
}

TEST(NonFiniteSamples, NoneInCleanAudio) {
    const std::vector<float> samples{0.0f, -0.0f, 1.0f, -1.0f, 8.5f, -1e30f};
    const auto file = fileWith(44, samples);
    NonFiniteSamples scan(44, samples.size() * 4);
    scan.feed(0, file.data(), file.size());
    EXPECT_EQ(scan.count(), 0);
    EXPECT_FALSE(scan.first().has_value());
}

}  // namespace
}  // namespace oravi
