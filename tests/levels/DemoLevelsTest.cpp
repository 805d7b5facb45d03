// The demonstration show's stems measured as --levels measures them, against FFmpeg. Only the first
// seconds of each stem are compared: FFmpeg's true-peak resampling runs at about 25× real time, and
// the whole show would take most of a minute.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>

#include "base/Parallel.h"
#include "inspect/ShowReading.h"
#include "levels/FFmpegLoudness.h"
#include "levels/LevelMeter.h"
#include "levels/LevelStems.h"
#include "levels/LevelWarnings.h"
#include "support/Environment.h"
#include "support/TempDir.h"
#include "support/WAVBuilder.h"
#include "tools/ToolPaths.h"

namespace oravi {
namespace {

constexpr std::int64_t excerptSeconds = 4;

// The stem's first seconds as a WAV file of its own format.
std::filesystem::path writeExcerpt(const Stem& stem, const std::filesystem::path& folder, std::size_t index) {
    const auto frames = std::min(stem.frames, excerptSeconds * stem.sampleRate);
    const auto frameBytes = static_cast<std::size_t>(stem.channels * stem.bitDepth / 8);
    test::Bytes data(static_cast<std::size_t>(frames) * frameBytes);
    std::ifstream source(stem.source, std::ios::binary);
    source.seekg(static_cast<std::streamoff>(stem.dataOffset));
    source.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
    EXPECT_TRUE(source) << stem.source;
    const auto format = stem.audioFormat == 3 ? test::floatFormat(static_cast<std::uint16_t>(stem.channels),
                                                                  static_cast<std::uint32_t>(stem.sampleRate))
                                              : test::pcmFormat(static_cast<std::uint16_t>(stem.channels),
                                                                static_cast<std::uint32_t>(stem.sampleRate),
                                                                static_cast<std::uint16_t>(stem.bitDepth));
    const auto file = folder / (std::to_string(index) + ".wav");
    test::WAVBuilder().fmt(format).data(data).write(file);
    return file;
}

TEST(DemoLevels, EveryStemOfTheSetlistAgreesWithFFmpeg) {
    const auto ffmpeg = test::ffmpegProgram();
    if (!ffmpeg) GTEST_SKIP() << "ffmpeg is not installed (scripts/setup installs it)";
    test::ScopedLanguage english("en");
    test::TempDir dir;
    const auto show = Velmora::read(test::bundledDemo() / "Show.json");
    std::vector<Stem> stems;
    std::set<std::filesystem::path> seen;
    for (const auto& entry : show.project.setlist)
        for (const auto& stem : show.scan(entry).stems)
            if (seen.insert(stem.source).second) stems.push_back(stem);
    ASSERT_GT(stems.size(), 0u);

    std::vector<std::filesystem::path> excerpts;
    for (std::size_t i = 0; i < stems.size(); ++i) excerpts.push_back(writeExcerpt(stems[i], dir.path(), i));
    std::vector<std::optional<test::FFmpegLoudness>> references(stems.size());
    parallelFor(stems.size(),
                [&](std::size_t i) { references[i] = test::ffmpegLoudness(*ffmpeg, excerpts[i]); });

    ProgressTracker tracker(nullptr);
    for (std::size_t i = 0; i < stems.size(); ++i) {
        SCOPED_TRACE(stems[i].source.string());
        const auto levels = measureStem(test::stemOf(excerpts[i]), tracker);
        ASSERT_TRUE(references[i]);
        ASSERT_FALSE(isSilent(levels));
        EXPECT_NEAR(levels.integratedLoudness, references[i]->integrated, 0.15);
        // The demo's drums hit full scale. Around hard-clipped transients libebur128's 4× oversampler
        // (49 taps) reads the true peak up to about 0.4 dB below FFmpeg's 192 kHz resampler (and
        // FFmpeg in turn stays below a longer filter); on everything else they agree to 0.3 dB.
        // Either way both put such a stem above the ceiling.
        if (levels.clippedSamples > 0) {
            EXPECT_NEAR(levels.truePeak, references[i]->truePeak, 0.5);
            EXPECT_GT(levels.truePeak, truePeakCeiling);
        } else {
            EXPECT_NEAR(levels.truePeak, references[i]->truePeak, 0.3);
        }
    }
}

}  // namespace
}  // namespace oravi
