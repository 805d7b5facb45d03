// velmora --conform through the real program: a revision bounced at 44.1 kHz with an extensible
// header becomes a new revision the 48 kHz show plays, the new worksheet names it, and it inspects
// clean, exports and keeps its loudness. Every refusal leaves the worksheet's folder as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <numbers>
#include <thread>

#include "levels/FFmpegLoudness.h"
#include "support/FolderState.h"
#include "support/RunProgram.h"
#include "support/ShowFixture.h"
#include "support/TempDir.h"
#include "wav/WAVFileHeaderReader.h"

namespace oravi {
namespace {

namespace fs = std::filesystem;
using test::runProgram;
using test::ShowFixture;
using test::velmoraProgram;

// A sample source for WAVBuilder: a sine of the given frequency at the given rate, with the
// channel number added to the phase in radians so the two stereo channels differ; 1000 Hz at 44100
// repeats every 44.1 frames.
test::SampleFunction sine(double frequency, double rate, double amplitude) {
    return [=](std::uint64_t frame, std::uint16_t channel) {
        return amplitude *
               std::sin(2 * std::numbers::pi * frequency * static_cast<double>(frame) / rate + channel);
    };
}

// drums.wav: stereo 24-bit at 44.1 kHz with an extensible header and a bext chunk; bass.wav: mono
// 16-bit at 44.1 kHz, placed 4410 frames in by the worksheet.
void writeAlbumMix(ShowFixture& show, std::uint64_t frames = 44100) {
    fs::create_directories(show.path("songs/a"));
    const auto drums = test::pcmFormat(2, 44100, 24);
    // An extensible fmt body plus a bext whose time reference is 441000, ten seconds at 44.1 kHz,
    // which the conformed file must carry as 480000.
    test::WAVBuilder()
        .chunk("fmt ", test::extensibleFmtBody(drums))
        .bext(441000)
        .data(drums, frames, sine(1000, 44100, 0.1))
        .write(show.path("songs/a/drums.wav"));
    const auto bass = test::pcmFormat(1, 44100, 16);
    test::WAVBuilder()
        .fmt(bass)
        .data(bass, frames, sine(110, 44100, 0.3))
        .write(show.path("songs/a/bass.wav"));
    // 88200 frames is two seconds at 44.1 kHz and the bass offset of 4410 is a tenth of a second;
    // the conformed revision must give 96000 and 4800.
    show.revision()["title"] = "Album mix";
    show.revision()["lengthFrames"] = 88200;
    show.revision()["stems"] = {{"bass.wav", {{"frames", 4410}}}};
}

// Each test gets its own config folder and show; run starts the program from the show's root, so
// the relative worksheet and folder names below resolve there.
class ConformCommand : public ::testing::Test {
protected:
    test::TempDir config;
    ShowFixture show;

    test::ProgramResult run(const std::vector<std::string>& arguments, const std::string& language = "en") {
        return runProgram(velmoraProgram(), arguments,
                          {{"ORAVI_SHOW_LANG", language}, {"XDG_CONFIG_HOME", config.path().string()}},
                          show.root().string());
    }
    // The defaults conform revision v1 of song a into songs/a-48k with the new worksheet
    // show-48k.json; the refusal test varies each operand.
    test::ProgramResult conform(const std::string& folder = "songs/a-48k",
                                const std::string& worksheet = "show-48k.json",
                                const std::string& language = "en", const std::string& revision = "v1") {
        return run({"--conform", "show.json", "a", revision, folder, worksheet}, language);
    }
    nlohmann::json newWorksheet() const {
        return nlohmann::json::parse(test::readFile(show.path("show-48k.json")));
    }
};

TEST_F(ConformCommand, AnExtensible441kRevisionBecomesOneThe48kShowPlays) {
    writeAlbumMix(show);
    show.save();
    // Digests of every original file, so the conversion can be shown to leave the source
    // untouched.
    const auto before = test::digests(show.root());

    const auto result = conform();
    ASSERT_EQ(result.status, 0) << result.err;
    // Both stems are at 44.1 kHz, so both count as converted and none as copied.
    EXPECT_EQ(result.out, "Song A / Album mix (48 kHz) · 2 stems converted · 0 copied · show-48k.json\n");
    EXPECT_EQ(result.err, "");
    auto after = test::digests(show.root());
    for (const auto& [path, digest] : before) EXPECT_EQ(after[path], digest) << path;
    // Only the new worksheet and the new folder appear; no staging folder is left behind.
    EXPECT_EQ(test::namesIn(show.root()), (std::set<std::string>{"show.json", "show-48k.json", "songs"}));
    EXPECT_EQ(test::namesIn(show.path("songs")), (std::set<std::string>{"a", "a-48k"}));

    // The new revision right after the original, its frames counted at 48 kHz; the setlist plays it.
    const auto worksheet = newWorksheet();
    const auto& revisions = worksheet["songs"][0]["revisions"];
    ASSERT_EQ(revisions.size(), 2u);
    EXPECT_EQ(revisions[0]["id"], "v1");
    EXPECT_EQ(revisions[1]["id"], "v1-48k");
    EXPECT_EQ(revisions[1]["title"], "Album mix (48 kHz)");
    EXPECT_EQ(revisions[1]["folder"], "songs/a-48k");
    // 88200 × 48000 / 44100 = 96000, and the 4410-frame offset becomes 4800.
    EXPECT_EQ(revisions[1]["lengthFrames"], 96000);
    EXPECT_EQ(revisions[1]["stems"]["bass.wav"]["frames"], 4800);
    EXPECT_EQ(revisions[1]["tempo"], revisions[0]["tempo"]);
    EXPECT_EQ(worksheet["setlist"][0]["revision"], "v1-48k");

    // A plain header, 48000 frames, the BWF time reference scaled.
    const auto drums = WAVFileHeaderReader::read(show.path("songs/a-48k/drums.wav"));
    // The extensible tag is replaced by plain PCM (format 1); blockAlign 6 is 2 channels × 3
    // bytes, and 44100 frames at 44.1 kHz become 48000.
    EXPECT_EQ(drums.result.format->audioFormat, 1);
    EXPECT_EQ(drums.result.format->sampleRate, 48000u);
    EXPECT_EQ(drums.result.format->bitsPerSample, 24);
    EXPECT_EQ(drums.result.format->blockAlign, 6);
    EXPECT_EQ(drums.result.sampleCount, 48000u);
    ASSERT_TRUE(drums.result.bext.has_value());
    EXPECT_EQ(drums.result.bext->timeReference, 480000u);

    // The new worksheet must pass inspection with no To fix line and must export; the package goes
    // to ../package, outside the root, and is removed afterwards.
    const auto inspected = run({"--inspect", "show-48k.json"});
    EXPECT_EQ(inspected.status, 0) << inspected.err;
    EXPECT_EQ(inspected.out.find("To fix"), std::string::npos) << inspected.out;
    const auto exported = run({"--export", "show-48k.json", "../package"});
    EXPECT_EQ(exported.status, 0) << exported.err;
    fs::remove_all(show.root().parent_path() / "package");

    // The stems' loudness is kept (measured independently, on both sides).
    if (const auto ffmpeg =
            test::ffmpegLoudness(test::ffmpegProgram().value_or("ffmpeg"), show.path("songs/a/drums.wav"))) {
        const auto conformed =
            test::ffmpegLoudness(*test::ffmpegProgram(), show.path("songs/a-48k/drums.wav"));
        ASSERT_TRUE(conformed.has_value());
        EXPECT_NEAR(conformed->integrated, ffmpeg->integrated, 0.05);
    }
}

TEST_F(ConformCommand, SaysWhatItDidInChinese) {
    writeAlbumMix(show);
    show.save();
    const auto result = conform("songs/a-48k", "show-48k.json", "zh");
    ASSERT_EQ(result.status, 0) << result.err;
    // Titles come from the worksheet and stay as they are; only the counts and their words are
    // translated.
    EXPECT_EQ(result.out, "Song A / Album mix (48 kHz) · 轉換2個分軌 · 複製0個 · show-48k.json\n");
}

// Drums are already 48 kHz but under an extensible header, so only the header is rewritten; the
// plain 48 kHz bass with a bext needs nothing and is copied as it is.
TEST_F(ConformCommand, AStemThatNeedsNothingIsCopiedByteForByte) {
    fs::create_directories(show.path("songs/a"));
    const auto drums = test::pcmFormat(2, 48000, 24);
    test::WAVBuilder()
        .chunk("fmt ", test::extensibleFmtBody(drums))
        .data(drums, 48000)
        .write(show.path("songs/a/drums.wav"));
    const auto bass = test::pcmFormat(1, 48000, 16);
    test::WAVBuilder().fmt(bass).bext(7).data(bass, 48000).write(show.path("songs/a/bass.wav"));
    show.save();
    const auto result = conform();
    ASSERT_EQ(result.status, 0) << result.err;
    // This revision has no title, so the summary shows Revision v1, and the suffix here is
    // conformed where the 44.1 kHz case used 48 kHz.
    EXPECT_EQ(result.out,
              "Song A / Revision v1 (conformed) · 1 stems converted · 1 copied · show-48k.json\n");
    EXPECT_EQ(test::readFile(show.path("songs/a-48k/bass.wav")),
              test::readFile(show.path("songs/a/bass.wav")));
    EXPECT_EQ(newWorksheet()["songs"][0]["revisions"][1]["id"], "v1-conformed");
    // Only the header changed: the same samples, now under the plain tag.
    const auto original = test::readFile(show.path("songs/a/drums.wav"));
    const auto conformed = test::readFile(show.path("songs/a-48k/drums.wav"));
    // The last 288000 bytes are the whole data chunk: 48000 frames × 6 bytes (2 channels × 3
    // bytes), an even size, so no pad byte follows.
    EXPECT_EQ(conformed.substr(conformed.size() - 48000 * 6), original.substr(original.size() - 48000 * 6));
}

TEST_F(ConformCommand, UsageInBothLanguages) {
    for (const auto& [language, usage] : std::vector<std::pair<std::string, std::string>>{
             {"en",
              "Usage: Velmora --conform worksheet song-id revision-id new-revision-folder new-worksheet\n"},
             {"zh", "用法：Velmora --conform 工作單 歌曲ID 版本ID 新版本資料夾 新工作單\n"}}) {
        // Four operands where --conform needs five.
        const auto result = run({"--conform", "show.json", "a", "v1", "songs/a-48k"}, language);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, usage);
    }
}

// Each case must fail with status 1 and leave digests and names as they were, with no staging or
// new folder under songs.
TEST_F(ConformCommand, RefusalsLeaveEverythingAsItWas) {
    writeAlbumMix(show);
    show.save();
    fs::create_directories(show.path("songs/taken"));
    fs::create_directories(show.path("elsewhere"));
    struct Case {
        std::string folder, worksheet, revision, message;
    };
    // A folder escaping by ../, a folder that exists, a new worksheet named like the original, one
    // in another folder, and a revision the song lacks; the last has valid paths, so the revision
    // lookup itself is reached.
    const std::vector<Case> cases{
        {"../outside", "show-48k.json", "v1",
         "The new revision folder must lie inside the worksheet's folder.\n"},
        {"songs/taken", "show-48k.json", "v1",
         "The new revision folder already exists; choose a new name.\n"},
        {"songs/a-48k", "show.json", "v1",
         "A file already has the new worksheet's name; choose a new name.\n"},
        {"songs/a-48k", "elsewhere/show.json", "v1",
         "The new worksheet must be in the same folder as the original worksheet.\n"},
        {"songs/a-48k", "show-48k.json", "v9", "Song \"a\" has no revision \"v9\".\n"},
    };
    const auto before = test::digests(show.root());
    const auto names = test::namesIn(show.root());
    for (const auto& c : cases) {
        const auto result = conform(c.folder, c.worksheet, "en", c.revision);
        EXPECT_EQ(result.status, 1) << c.folder;
        EXPECT_EQ(result.err, c.message);
        EXPECT_EQ(test::digests(show.root()), before);
        EXPECT_EQ(test::namesIn(show.root()), names);
        EXPECT_EQ(test::namesIn(show.path("songs")), (std::set<std::string>{"a", "taken"}));
    }
}

TEST_F(ConformCommand, AFloatStemHoldingNaNIsRefusedAndNothingIsLeft) {
    writeAlbumMix(show);
    // keys.wav is a mono float file whose frame 30000 is NaN; the refusal must leave no new
    // folder, staging folder or worksheet.
    const auto format = test::floatFormat(1, 44100);
    test::WAVBuilder()
        .fmt(format)
        .data(format, 44100, [](std::uint64_t frame, std::uint16_t) { return frame == 30000 ? NAN : 0.0; })
        .write(show.path("songs/a/keys.wav"));
    show.save();
    const auto result = conform();
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(
        result.err,
        "\"keys.wav\" holds samples that are not numbers or are infinite; the file is damaged and cannot "
        "be converted.\n");
    EXPECT_EQ(test::namesIn(show.path("songs")), (std::set<std::string>{"a"}));
    EXPECT_EQ(test::namesIn(show.root()), (std::set<std::string>{"show.json", "songs"}));
}

TEST_F(ConformCommand, AStopSignalLeavesNothingAndExitsWith128PlusItsNumber) {
    // Sixty seconds of audio per stem so the conversion lasts long enough to be caught in the
    // middle.
    writeAlbumMix(show, 44100 * 60);
    show.save();
    const auto program = velmoraProgram();
    const auto pid = ::fork();
    // In the child: set the language, move into the show's root and exec the program; 126 marks a
    // failed chdir and 127 a failed exec.
    if (pid == 0) {
        ::setenv("ORAVI_SHOW_LANG", "en", 1);
        if (::chdir(show.root().c_str()) != 0) ::_exit(126);
        ::execl(program.c_str(), program.c_str(), "--conform", "show.json", "a", "v1", "songs/a-48k",
                "show-48k.json", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Once the staging folder holds a stem being written, the conversion is under way.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool started = false;
    // Polls songs every millisecond for a non-empty folder whose name starts with .conform-,
    // giving up after 20 seconds.
    while (!started && std::chrono::steady_clock::now() < deadline) {
        for (const auto& entry : fs::directory_iterator(show.path("songs")))
            if (entry.path().filename().string().starts_with(".conform-") && !fs::is_empty(entry.path()))
                started = true;
        if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(started);
    // The program must exit on its own with 128 + SIGTERM rather than be killed by the signal, and
    // its staging folder must be gone.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
    EXPECT_EQ(test::namesIn(show.path("songs")), (std::set<std::string>{"a"}));
    EXPECT_EQ(test::namesIn(show.root()), (std::set<std::string>{"show.json", "songs"}));
}

}  // namespace
}  // namespace oravi
