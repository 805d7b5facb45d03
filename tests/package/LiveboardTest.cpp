#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "package/PackageFixture.h"
#include "package/TimelineReader.h"
#include "support/Environment.h"
#include "support/RunProgram.h"
#include "wav/WAVFileHeaderReader.h"

namespace oravi {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The player is installed beside the bundle, as the window expects to find it.
std::string liveboardProgram() {
    return (fs::path(VELMORA_BUNDLE_DIR).parent_path() / "ORAVI Liveboard.app/Contents/MacOS/liveboard").string();
}

struct Bounce {
    WAVFormat format;
    std::vector<float> samples;
};

Bounce readBounce(const fs::path& file) {
    const auto header = WAVFileHeaderReader::read(file).result;
    Bounce bounce;
    if (!header.format || !header.dataOffset || header.truncated) {
        ADD_FAILURE() << "not a complete WAV: " << file;
        return bounce;
    }
    bounce.format = *header.format;
    const auto bytes = test::readFile(file);
    bounce.samples.resize(header.dataSize / 4);
    std::memcpy(bounce.samples.data(), bytes.data() + *header.dataOffset, bounce.samples.size() * 4);
    return bounce;
}

class Liveboard : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(fs::exists(liveboardProgram())) << liveboardProgram(); }

    test::ScopedLanguage language{"en"};
    TempDir folder;
    fs::path package = test::exportDefaultPackage(folder);
};

TEST_F(Liveboard, RendersEveryLaneSampleForSampleAsTheReaderReturnsThem) {
    const auto out = folder / "all.wav";
    const auto result = test::runProgram(liveboardProgram(), {"--open-show", package.string(), "--render", out.string()});
    ASSERT_EQ(result.status, 0) << result.err;

    const auto timeline = PlaybackTimeline::load(package);
    const auto expected = TimelineReader(timeline, 0).read(0, timeline.frames());
    const auto bounce = readBounce(out);
    EXPECT_EQ(bounce.format.audioFormat, 3);
    EXPECT_EQ(bounce.format.bitsPerSample, 32);
    EXPECT_EQ(bounce.format.sampleRate, 48000u);
    EXPECT_EQ(bounce.format.channels, timeline.lanes());
    ASSERT_EQ(bounce.samples.size(), expected.size());
    EXPECT_TRUE(bounce.samples == expected);
    EXPECT_NE(std::count(expected.begin(), expected.end(), 0.0f), static_cast<std::ptrdiff_t>(expected.size()));
}

TEST_F(Liveboard, RendersAStretchOfTheFrontOfHousePair) {
    const auto out = folder / "foh.wav";
    const auto result = test::runProgram(liveboardProgram(), {"--open-show", package.string(), "--render", out.string(),
                                                             "--from", "1000", "--frames", "5000", "--lanes", "foh"});
    ASSERT_EQ(result.status, 0) << result.err;

    const auto timeline = PlaybackTimeline::load(package);
    const auto block = TimelineReader(timeline, 1000).read(1000, 5000);
    std::vector<float> expected;
    for (std::int64_t f = 0; f < 5000; ++f) {
        expected.push_back(block[f * timeline.lanes() + timeline.outputChannels]);
        expected.push_back(block[f * timeline.lanes() + timeline.outputChannels + 1]);
    }
    const auto bounce = readBounce(out);
    EXPECT_EQ(bounce.format.channels, 2);
    EXPECT_TRUE(bounce.samples == expected);
}

TEST_F(Liveboard, RefusesATamperedPackageWithTheLoadersMessage) {
    auto bytes = test::readFile(package / "Songs/e1/bass.wav");
    bytes.back() = static_cast<char>(bytes.back() ^ 0x01);
    test::writeFile(package / "Songs/e1/bass.wav", bytes);
    const auto out = folder / "never.wav";
    for (const char* lang : {"en", "zh"}) {
        test::ScopedLanguage scope(lang);
        const auto result = test::runProgram(liveboardProgram(), {"--open-show", package.string(), "--render", out.string()});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, test::loadFailure(package) + "\n");
        EXPECT_FALSE(fs::exists(out));
    }
    EXPECT_EQ(test::loadFailure(package), "Songs/e1/bass.wav failed its checksum. Export the show package again.");
}

TEST_F(Liveboard, NeverReplacesAnExistingFile) {
    const auto out = folder / "keep.wav";
    test::writeFile(out, "keep");
    const auto result = test::runProgram(liveboardProgram(), {"--open-show", package.string(), "--render", out.string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("keep.wav"), std::string::npos) << result.err;
    EXPECT_EQ(test::readFile(out), "keep");
}

}  // namespace
}  // namespace oravi
