/*
 * Runs the installed liveboard player as a separate program and checks what it renders or refuses.
 * Each test exports a show package into a temporary folder and calls the player with --open-show
 * and --render, optionally with --from, --frames and --lanes. A successful render is read back as
 * raw 32-bit floats and compared bit for bit with TimelineReader's own mix of the same stretch. A
 * refusal is checked by exit status 1, the exact stderr text, and the absence of the output file.
 * The Liveboard fixture first asserts that the player exists, then exports the default package
 * with English in force.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "helpers/DemoPackage.h"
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
    // The player's path is the parent of VELMORA_BUNDLE_DIR plus the app's executable path. Both
    // the fixture's SetUp and the click test assert that this file exists before running it.
    return (fs::path(VELMORA_BUNDLE_DIR).parent_path() / "ORAVI Liveboard.app/Contents/MacOS/liveboard")
        .string();
}

// A rendered WAV: its header format plus its data chunk as interleaved floats, frame by frame and
// lane by lane.
struct Bounce {
    WAVFormat format;
    std::vector<float> samples;
};

// Copies dataSize / 4 floats starting at the data offset, so the render is read as 4-byte samples
// whatever its header says. For example, a dataSize of 40000 gives 10000 samples. A header with no
// format or no data offset, or one marked truncated, records a non-fatal failure and returns an
// empty Bounce. The callers' size checks then fail.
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
    // ASSERT_TRUE in SetUp stops the test before its body when the player is not installed, and
    // prints the path it looked for.
    void SetUp() override { ASSERT_TRUE(fs::exists(liveboardProgram())) << liveboardProgram(); }

    // Members initialise in declaration order, so the language scope and the temporary folder
    // exist before exportDefaultPackage writes into the folder.
    test::ScopedLanguage language{"en"};
    TempDir folder;
    fs::path package = test::exportDefaultPackage(folder);
};

// Each song's click.wav decoded as the reader decodes stems.
std::vector<float> clickSamples(const fs::path& file) {
    const auto header = WAVFileHeaderReader::read(file).result;
    std::vector<float> samples;
    // Only a mono click is accepted. Anything else adds a failure and returns an empty vector, so
    // expectedClick's at() then throws for any frame of that song.
    if (!header.format || !header.dataOffset || header.format->channels != 1) {
        ADD_FAILURE() << "not a mono WAV: " << file;
        return samples;
    }
    const auto bytes = test::readFile(file);
    // Bytes per sample: 2 for 16-bit and 3 for 24-bit. Sample i starts at dataOffset + i * width,
    // and an absent sampleCount yields no samples. The last decodeSample argument is true only for
    // audio format 3, the floating-point format.
    const auto width = header.format->bitsPerSample / 8;
    for (std::uint64_t i = 0; i < header.sampleCount.value_or(0); ++i)
        samples.push_back(
            decodeSample(reinterpret_cast<const std::uint8_t*>(bytes.data()) + *header.dataOffset + i * width,
                         header.format->bitsPerSample, header.format->audioFormat == 3));
    return samples;
}

// Compares the floats' bytes rather than their values, so 0.0 and -0.0 count as different and a
// NaN matches itself.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The demonstration show rendered in windows across every song start and the whole overlap after
// it (where one click is cut, the next begins and the earlier song's other lanes still play). The reader's
// own mix is the render as it was before the click joined it: every lane but the click port must still be
// that, bit for bit.
TEST(LiveboardClick, RenderCarriesEachSongsClickOnItsPortUntilTheNextSongAndLeavesEveryOtherLaneAsItWas) {
    ASSERT_TRUE(fs::exists(liveboardProgram())) << liveboardProgram();
    const test::ScopedLanguage language{"en"};
    TempDir folder;
    const auto package = test::exportDemoPackage(folder);
    const auto timeline = PlaybackTimeline::load(package);
    const auto& setlist = timeline.manifest.setlist;
    const auto lanes = timeline.lanes();
    const auto clickRow = std::find_if(timeline.manifest.patch.begin(), timeline.manifest.patch.end(),
                                       [](const auto& row) { return row.role == "click"; });
    ASSERT_NE(clickRow, timeline.manifest.patch.end());
    // Patch ports are numbered from 1 and lanes from 0, so port 9 is lane 8.
    const auto clickLane = clickRow->ports.at(0) - 1;

    std::vector<std::vector<float>> clicks;
    for (const auto& song : setlist) clicks.push_back(clickSamples(package / song.folder / "click.wav"));
    // Song i's click is heard from its start up to the earlier of its own end and the next song's
    // start, and the last song plays to its end. For example, with A on frames 0..1000 and B
    // starting at 900, frame 899 takes A's click and frame 900 takes B's. Frames covered by no
    // song must be silent (0.0).
    const auto expectedClick = [&](std::int64_t frame) {
        for (std::size_t i = 0; i < setlist.size(); ++i) {
            const auto cut = i + 1 < setlist.size() ? std::min(setlist[i].endFrame, setlist[i + 1].startFrame)
                                                    : setlist[i].endFrame;
            if (setlist[i].startFrame <= frame && frame < cut)
                return clicks[i].at(static_cast<std::size_t>(frame - setlist[i].startFrame));
        }
        return 0.0f;
    };

    constexpr std::int64_t margin = 4800;
    // The first window covers frames 0 to 2 * margin. Each later window starts margin frames
    // before song i and runs for the overlap plus 2 * margin. From (start - margin) with length
    // (previous end - start + 2 * margin), it ends margin frames after the previous song's end.
    std::vector<std::pair<std::int64_t, std::int64_t>> windows{{0, 2 * margin}};  // first frame, frames
    for (std::size_t i = 1; i < setlist.size(); ++i)
        windows.push_back(
            {setlist[i].startFrame - margin, setlist[i - 1].endFrame - setlist[i].startFrame + 2 * margin});
    std::int64_t clicksHeard = 0;
    for (const auto& [from, length] : windows) {
        SCOPED_TRACE("window from frame " + std::to_string(from));
        const auto out = folder / ("window-" + std::to_string(from) + ".wav");
        // Each window is a separate run of the player. Its output file is named after its first
        // frame, so runs write distinct files in the shared folder.
        const auto result = test::runProgram(
            liveboardProgram(), {"--open-show", package.string(), "--render", out.string(), "--from",
                                 std::to_string(from), "--frames", std::to_string(length)});
        ASSERT_EQ(result.status, 0) << result.err;
        // The reader's mix of the same stretch, interleaved like the bounce, so both should hold
        // length * lanes samples.
        const auto before = TimelineReader(timeline, from).read(from, length);
        const auto bounce = readBounce(out);
        ASSERT_EQ(bounce.samples.size(), before.size());
        std::int64_t wrongLanes = 0, wrongClicks = 0, silentBefore = 0;
        for (std::int64_t f = 0; f < length; ++f) {
            for (std::int64_t lane = 0; lane < lanes; ++lane) {
                // Interleaved index: frame f's lane sits at f * lanes + lane.
                const auto at = static_cast<std::size_t>(f * lanes + lane);
                if (lane != clickLane) {
                    wrongLanes += !sameBits(bounce.samples[at], before[at]);
                    continue;
                }
                // silentBefore must reach length. That proves the reader puts nothing on the click
                // port, so every click sample in the bounce comes from the player.
                silentBefore += before[at] == 0.0f;
                wrongClicks += !sameBits(bounce.samples[at], expectedClick(from + f));
                clicksHeard += bounce.samples[at] != 0.0f;
            }
        }
        EXPECT_EQ(wrongLanes, 0);
        EXPECT_EQ(wrongClicks, 0);
        EXPECT_EQ(silentBefore, length) << "the reader itself mixes something onto the click port";
    }
    // clicksHeard accumulates over all windows. Requiring it to be positive stops the test from
    // passing when every expected and rendered click is silent.
    EXPECT_GT(clicksHeard, 0);
}

// With --lanes foh the player renders only the front-of-house pair. In the reader's block, that
// pair is the two lanes right after the outputChannels physical outputs: lanes 9 and 10 when there
// are 9 outputs.
TEST_F(Liveboard, RendersAStretchOfTheFrontOfHousePair) {
    const auto out = folder / "foh.wav";
    const auto result =
        test::runProgram(liveboardProgram(), {"--open-show", package.string(), "--render", out.string(),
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
    // The vectors compare with float ==, not by bits.
    EXPECT_TRUE(bounce.samples == expected);
}

TEST_F(Liveboard, RefusesATamperedPackageWithTheLoadersMessage) {
    auto bytes = test::readFile(package / "Songs/e1/bass.wav");
    // Flipping the lowest bit of the last byte keeps the size but changes the content, so only the
    // checksum can fail.
    bytes.back() = static_cast<char>(bytes.back() ^ 0x01);
    test::writeFile(package / "Songs/e1/bass.wav", bytes);
    const auto out = folder / "never.wav";
    for (const char* lang : {"en", "zh"}) {
        test::ScopedLanguage scope(lang);
        const auto result =
            test::runProgram(liveboardProgram(), {"--open-show", package.string(), "--render", out.string()});
        EXPECT_EQ(result.status, 1);
        // In each language the player's stderr must be exactly what the loader says in that
        // language, followed by a newline.
        EXPECT_EQ(result.err, test::loadFailure(package) + "\n");
        EXPECT_FALSE(fs::exists(out));
    }
    // The loop's scope has ended here and the fixture's English scope is in force again, so this
    // pins the English wording itself.
    EXPECT_EQ(test::loadFailure(package),
              "Songs/e1/bass.wav failed its checksum. Export the show package again.");
}

TEST_F(Liveboard, RefusesAClickThatIsNotTheSongsMonoTrack) {
    // Recorded with its new digest, so only the format can fail; the front-of-house pair never
    // carries the click and still renders.
    test::replaceMedia(package, "Songs/e1/click.wav", test::wavFile(test::pcmFormat(2, 48000, 16), 48000));
    const auto out = folder / "never.wav";
    const auto result =
        test::runProgram(liveboardProgram(), {"--open-show", package.string(), "--render", out.string()},
                         {{"ORAVI_SHOW_LANG", "en"}});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "The click WAV of Song A does not match the show format.\n");
    EXPECT_FALSE(fs::exists(out));
    // The same damaged package renders with --lanes foh, because the click's format is only
    // checked when the click port is rendered.
    const auto foh = test::runProgram(
        liveboardProgram(), {"--open-show", package.string(), "--render", out.string(), "--lanes", "foh"});
    EXPECT_EQ(foh.status, 0) << foh.err;
}

TEST_F(Liveboard, NeverReplacesAnExistingFile) {
    const auto out = folder / "keep.wav";
    // An existing file with known content. The player must exit 1, name the file in its error, and
    // leave its bytes as they were.
    test::writeFile(out, "keep");
    const auto result =
        test::runProgram(liveboardProgram(), {"--open-show", package.string(), "--render", out.string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("keep.wav"), std::string::npos) << result.err;
    EXPECT_EQ(test::readFile(out), "keep");
}

}  // namespace
}  // namespace oravi
