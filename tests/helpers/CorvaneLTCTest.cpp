// The timecode audio of a handoff, decoded with libltc as a timecode reader would hear it: every
// frame there, in order, from the entry's timecode start, each where it belongs on the song.
#include <gtest/gtest.h>
#include <ltc.h>

#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>

#include "daw/HandoffPackages.h"
#include "export/PackageWriter.h"
#include "package/PackageFixture.h"
#include "support/RunProgram.h"
#include "support/ShowFixture.h"
#include "support/TempDir.h"
#include "wav/WAVFileHeaderReader.h"

namespace oravi {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::readFile;
using test::TempDir;

struct TimecodeCase {
    const char* name;
    int fps;
    int rate;
    std::int64_t firstStart;   // timecode frame of the first entry
    std::int64_t secondStart;  // … and of the second, which overlaps the first by a tenth of a second
};

void PrintTo(const TimecodeCase& c, std::ostream* os) { *os << c.name; }

// Two songs, 1 s and 2 s long, with an ltc row on CONTROL 10.
fs::path exportTimecodeShow(const TimecodeCase& c, const TempDir& folder) {
    test::ShowFixture show;
    show.worksheet["sampleRate"] = c.rate;
    show.worksheet["timecodeFPS"] = c.fps;
    show.worksheet["patch"].push_back({{"role", "ltc"}, {"destination", "CONTROL"}, {"ports", {10}}});
    show.revision()["lengthFrames"] = c.rate;
    show.worksheet["setlist"][0]["timecodeStartFrame"] = c.firstStart;
    auto second = test::defaultRevision("v1", "songs/b");
    second["lengthFrames"] = 2 * c.rate;
    show.worksheet["songs"].push_back({{"id", "b"}, {"title", "Song B"}, {"revisions", {second}}});
    show.worksheet["setlist"].push_back({{"id", "e2"},
                                         {"song", "b"},
                                         {"revision", "v1"},
                                         {"overlapFrames", c.rate / 10},
                                         {"timecodeStartFrame", c.secondStart}});
    for (const auto& [folder, frames] : {std::pair{"songs/a", 1}, std::pair{"songs/b", 2}}) {
        show.addStem(folder, "drums.wav", test::pcmFormat(2, c.rate, 24), frames * c.rate, std::nullopt,
                     frames);
        show.addStem(folder, "bass.wav", test::pcmFormat(1, c.rate, 16), frames * c.rate, std::nullopt,
                     frames + 2);
    }
    Velmora::exportShow(show.load(), folder / "pkg");
    return folder / "pkg";
}

struct Decoded {
    std::int64_t timecodeFrame;  // counted from midnight
    std::int64_t start;          // the first sample after the level change that begins the frame
    bool userBitsZero;
    bool dropFrame;
};

// libltc's decoder places a frame's start to within a few samples (it estimates it from the
// sync word's end); the frame truly begins with a level change, the one nearest that estimate.
std::int64_t boundary(const std::vector<float>& samples, std::int64_t estimate) {
    std::int64_t best = -1;
    for (auto i = std::max<std::int64_t>(1, estimate - 6);
         i <= estimate + 6 && i < static_cast<std::int64_t>(samples.size()); ++i)
        if ((samples[i - 1] < 0) != (samples[i] < 0) &&
            (best < 0 || std::abs(i - estimate) < std::abs(best - estimate)))
            best = i;
    return best < 0 && estimate < 6 ? 0 : best;  // the file's first sample begins the first frame
}

std::vector<Decoded> decode(const fs::path& file, int fps, int rate, std::int64_t& sampleCount) {
    const auto header = WAVFileHeaderReader::read(file).result;
    EXPECT_TRUE(header.format && header.dataOffset && !header.truncated) << file;
    if (!header.format || !header.dataOffset) return {};
    EXPECT_EQ(header.format->audioFormat, 1);
    EXPECT_EQ(header.format->channels, 1);
    EXPECT_EQ(header.format->bitsPerSample, 24);
    EXPECT_EQ(header.format->sampleRate, static_cast<std::uint32_t>(rate));
    sampleCount = static_cast<std::int64_t>(header.sampleCount.value_or(0));

    const auto bytes = readFile(file);
    std::vector<float> samples(static_cast<std::size_t>(sampleCount));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const auto* at = reinterpret_cast<const std::uint8_t*>(bytes.data()) + *header.dataOffset + 3 * i;
        const auto value = static_cast<std::int32_t>(static_cast<std::uint32_t>(at[0]) << 8 |
                                                     static_cast<std::uint32_t>(at[1]) << 16 |
                                                     static_cast<std::uint32_t>(at[2]) << 24) >>
                           8;
        samples[i] = static_cast<float>(value / 8388608.0);
    }
    LTCDecoder* decoder = ltc_decoder_create(rate / fps, 64);
    std::vector<Decoded> frames;
    const auto drain = [&] {
        LTCFrameExt frame;
        while (ltc_decoder_read(decoder, &frame)) {
            SMPTETimecode time;
            ltc_frame_to_time(&time, &frame.ltc, 0);
            frames.push_back(
                {((time.hours * 60 + time.mins) * 60 + time.secs) * std::int64_t{fps} + time.frame,
                 boundary(samples, frame.off_start), ltc_frame_get_user_bits(&frame.ltc) == 0,
                 frame.ltc.dfbit != 0});
        }
    };
    for (std::size_t at = 0; at < samples.size(); at += 1024) {
        ltc_decoder_write_float(decoder, samples.data() + at,
                                std::min<std::size_t>(1024, samples.size() - at), static_cast<ltc_off_t>(at));
        drain();
    }
    // A frame is recognised by the level change that begins the next one; at the song's end that
    // change comes from whatever plays next, so a few samples of the opposite level follow here.
    std::vector<float> next(64, samples.empty() || samples.back() > 0 ? -0.1f : 0.1f);
    ltc_decoder_write_float(decoder, next.data(), next.size(), static_cast<ltc_off_t>(samples.size()));
    drain();
    ltc_decoder_free(decoder);
    return frames;
}

class CorvaneTimecode : public ::testing::TestWithParam<TimecodeCase> {};

TEST_P(CorvaneTimecode, EveryFrameDecodesInOrderFromTheEntrysStartWhereItBelongs) {
    const auto& c = GetParam();
    TempDir place;
    const auto package = exportTimecodeShow(c, place);
    const auto out = place / "Handoff";
    const auto result =
        test::runProgram(test::corvaneProgram(), {package.string(), out.string(), "--targets", "live"});
    ASSERT_EQ(result.status, 0) << result.err;

    for (const auto& [entry, start, seconds] :
         {std::tuple{"e1", c.firstStart, 1}, std::tuple{"e2", c.secondStart, 2}}) {
        SCOPED_TRACE(entry);
        std::int64_t length = 0;
        const auto frames = decode(out / "Audio" / entry / "ltc.wav", c.fps, c.rate, length);
        EXPECT_EQ(length, std::int64_t{seconds} * c.rate);
        // Every whole frame of the song; a reader needs the sync word at a frame's end to report it.
        ASSERT_EQ(frames.size(), static_cast<std::size_t>(seconds * c.fps));
        for (std::size_t k = 0; k < frames.size(); ++k) {
            EXPECT_EQ(frames[k].timecodeFrame, start + static_cast<std::int64_t>(k)) << "frame " << k;
            const double belongs = static_cast<double>(k) * c.rate / c.fps;
            EXPECT_LE(std::abs(static_cast<double>(frames[k].start) - belongs), 1.0) << "frame " << k;
            EXPECT_TRUE(frames[k].userBitsZero) << "frame " << k;
            EXPECT_FALSE(frames[k].dropFrame) << "frame " << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, CorvaneTimecode,
                         ::testing::Values(TimecodeCase{"Film24At44100", 24, 44100, 0,
                                                        24 * 3600},  // 1837.5 samples a frame
                                           TimecodeCase{"PAL25At48000", 25, 48000, 90000,
                                                        25 * 3723 + 7},  // 01:00:00:00, 01:02:03:07
                                           TimecodeCase{"NTSC30At96000", 30, 96000, 30 * 86399,
                                                        30 * 86397}),  // near the day's end
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CorvaneTimecodeRate, ARateLTCCannotCarryStopsTheHandoffBeforeAnythingIsWritten) {
    TempDir place;
    test::ShowFixture show;
    show.addDefaultStems("songs/a");
    show.worksheet["patch"].push_back({{"role", "ltc"}, {"destination", "CONTROL"}, {"ports", {10}}});
    const auto package = test::exportPackage(show, place);
    // The rate is in no table of the package (there are no cues), so only the tool's own check stops it.
    test::editManifest(package, [](json& manifest) { manifest["timecodeFPS"] = 29; });
    const auto out = place / "Handoff";
    const auto result =
        test::runProgram(test::corvaneProgram(), {package.string(), out.string(), "--targets", "reaper"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "LTC needs 24, 25 or 30 fps, not 29.\n");
    EXPECT_FALSE(fs::exists(out));
}

}  // namespace
}  // namespace oravi
