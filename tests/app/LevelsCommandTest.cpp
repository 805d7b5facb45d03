/*
 * Runs velmora --levels on a fixture show and checks its exact English and Chinese output. Each
 * test first synthesizes stems with writeStems, may edit the worksheet, then calls levels().
 * levels() saves the worksheet and runs the built program with the chosen language and a private
 * config folder. The cases cover per-stem readings, comparison against an overridden revision, an
 * undecodable stem, stems too short to gate, and loading failures that exit with 1.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "support/RunProgram.h"
#include "support/ShowFixture.h"
#include "support/TempDir.h"

namespace oravi {
namespace {

using test::runProgram;
using test::ShowFixture;
using test::velmoraProgram;

// drums: a -20 dBFS 1 kHz sine; bass: a quarter second of full-scale 100 Hz square from 0.5 s on,
// scaled by `bassGain`.
void writeStems(ShowFixture& show, const std::string& folder, double bassGain) {
    // 48000 frames is one second. An amplitude of 0.1 is 20·log10(0.1) = -20 dBFS, which is where
    // the expected -20.0 dBTP and -20.0 dBFS come from.
    const auto drums = test::pcmFormat(2, 48000, 24);
    test::WAVBuilder()
        .fmt(drums)
        .data(drums, 48000,
              [](std::uint64_t f, std::uint16_t) {
                  return 0.1 * std::sin(2 * std::numbers::pi * 1000 * f / 48000.0);
              })
        .write(show.path(folder) / "drums.wav");
    const auto bass = test::pcmFormat(1, 48000, 16);
    test::WAVBuilder()
        .fmt(bass)
        .data(bass, 48000,
              [=](std::uint64_t f, std::uint16_t) {
                  // Frames 24000 to 35999 are 12000 samples starting at 24000/48000 = 0.500 s.
                  // That is where "clipping: 12000 samples, the first at 0.500 s" comes from when
                  // bassGain is 1.0. The sign flips every 240 frames, so one period is 480 frames,
                  // which is 100 Hz.
                  const bool burst = f >= 24000 && f < 36000;
                  return burst ? bassGain * ((f / 240) % 2 == 0 ? 1.0 : -1.0) : 0.0;
              })
        .write(show.path(folder) / "bass.wav");
}

class LevelsCommand : public ::testing::Test {
protected:
    // Passed as XDG_CONFIG_HOME so a run never reads the user's own settings.
    test::TempDir config;
    ShowFixture show;

    LevelsCommand() {
        std::filesystem::create_directories(show.path("songs/a"));
        writeStems(show, "songs/a", 1.0);
    }

    // Saving first means edits made to show.worksheet or show.revision() after construction reach
    // the program. `extra` goes after the worksheet path.
    test::ProgramResult levels(const std::string& language, std::vector<std::string> extra = {}) {
        show.save();
        std::vector<std::string> arguments{"--levels", show.worksheetPath().string()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return runProgram(velmoraProgram(), arguments,
                          {{"ORAVI_SHOW_LANG", language}, {"XDG_CONFIG_HOME", config.path().string()}});
    }
};

TEST_F(LevelsCommand, OneLinePerStemThenTheSongThenTheWarningCount) {
    const auto en = levels("en");
    EXPECT_EQ(en.status, 0) << en.err;
    EXPECT_EQ(en.err, "");
    EXPECT_EQ(en.out,
              "e1 bass · bass.wav · -4.7 LUFS · LRA 0.0 LU · 1.9 dBTP · 0.0 dBFS"
              " · clipping: 12000 samples, the first at 0.500 s · true peak above -1 dBTP\n"
              "e1 drums · drums.wav · -20.0 LUFS · LRA 0.0 LU · -20.0 dBTP · -20.0 dBFS\n"
              "e1 Song A / Revision v1: loudest bass -4.7 LUFS, quietest drums -20.0 LUFS\n"
              "2 warnings.\n");

    const auto zh = levels("zh");
    EXPECT_EQ(zh.status, 0) << zh.err;
    EXPECT_EQ(zh.out,
              "e1 bass · bass.wav · -4.7 LUFS · LRA 0.0 LU · 1.9 dBTP · 0.0 dBFS"
              " · 削波12000個樣本，第一段在0.500秒 · 真峰值高於-1 dBTP\n"
              "e1 drums · drums.wav · -20.0 LUFS · LRA 0.0 LU · -20.0 dBTP · -20.0 dBFS\n"
              "e1 Song A / Revision v1: 最響 bass -4.7 LUFS，最輕 drums -20.0 LUFS\n"
              "共2個警告。\n");
}

TEST_F(LevelsCommand, AnOverrideIsComparedWithTheWorksheetsRevision) {
    std::filesystem::create_directories(show.path("songs/b"));
    // Gain 0.5 is 20·log10(0.5) ≈ -6.02 dB, so against v1's full-scale bass the comparison reads
    // "bass -6.0 LU".
    writeStems(show, "songs/b", 0.5);
    show.worksheet["songs"][0]["revisions"].push_back(test::defaultRevision("v2", "songs/b"));

    const auto en = levels("en", {"e1=v2"});
    EXPECT_EQ(en.status, 0) << en.err;
    EXPECT_NE(en.out.find("e1 Song A / Revision v2: "), std::string::npos) << en.out;
    EXPECT_NE(en.out.find("\ne1 against Revision v1: bass -6.0 LU\n"), std::string::npos) << en.out;
    const auto zh = levels("zh", {"e1=v2"});
    EXPECT_NE(zh.out.find("\ne1 對照Revision v1：bass -6.0 LU\n"), std::string::npos) << zh.out;

    // The same revision asked for again is no change, so nothing is compared.
    const auto same = levels("en", {"e1=v1"});
    EXPECT_EQ(same.out.find("against"), std::string::npos) << same.out;
}

TEST_F(LevelsCommand, AStemThatCannotBeDecodedIsAWarningNotAFailure) {
    // An 8-bit stem, which the expected output reports as not measured rather than as a failed
    // run.
    test::WAVBuilder()
        .fmt(test::pcmFormat(1, 48000, 8))
        .data(test::pcmFormat(1, 48000, 8), 48000)
        .write(show.path("songs/a") / "guide bass.wav");
    // Replaces the revision's stem map with this one entry, so only this stem is listed.
    show.revision()["stems"] = {{"guide bass.wav", {{"role", "bass"}}}};
    const auto en = levels("en");
    EXPECT_EQ(en.status, 0) << en.err;
    EXPECT_NE(en.out.find("e1 bass · guide bass.wav · not measured: fix this stem's problems first\n"),
              std::string::npos)
        << en.out;
    EXPECT_NE(en.out.find("\n3 warnings.\n"), std::string::npos) << en.out;
}

// BS.1770 gates loudness in 400 ms blocks: a shorter stem has no loudness reading, which is not
// the same as being silent. Its peaks are still shown, and silence is decided from its samples.
TEST_F(LevelsCommand, AStemShorterThanOneGatingBlockIsTooShortNotSilent) {
    struct Case {
        std::uint64_t frames;
        double amplitude;
        std::string english;  // the stem's line after "e1 bass · bass.wav · "
        std::string chinese;
    };
    // One 400 ms gating block is 19200 frames at 48 kHz. 18720 frames (0.39 s) falls short of it,
    // while 19680 frames (0.41 s) holds one block. This mono sine reads -23.0 LUFS, whereas the
    // stereo drums at the same amplitude read -20.0, because BS.1770 sums the power of both
    // channels.
    const Case cases[] = {
        {18720, 0.1, "-20.0 dBTP · -20.0 dBFS · too short for a loudness reading",
         "-20.0 dBTP · -20.0 dBFS · 太短，無法量測響度"},
        {18720, 0.0, "-inf dBTP · -inf dBFS · silent", "-inf dBTP · -inf dBFS · 無聲"},
        {19680, 0.1, "-23.0 LUFS · LRA 0.0 LU · -20.0 dBTP · -20.0 dBFS",
         "-23.0 LUFS · LRA 0.0 LU · -20.0 dBTP · -20.0 dBFS"},
    };
    const auto format = test::pcmFormat(1, 48000, 16);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.frames << " frames at " << c.amplitude);
        // The old bass.wav is removed before each case writes its own.
        std::filesystem::remove(show.path("songs/a") / "bass.wav");
        test::WAVBuilder()
            .fmt(format)
            .data(format, c.frames,
                  [&](std::uint64_t f, std::uint16_t) {
                      return c.amplitude * std::sin(2 * std::numbers::pi * 1000 * f / 48000.0);
                  })
            .write(show.path("songs/a") / "bass.wav");
        const auto en = levels("en");
        EXPECT_EQ(en.status, 0) << en.err;
        EXPECT_TRUE(en.out.starts_with("e1 bass · bass.wav · " + c.english + "\n")) << en.out;
        // Only a stem with a reading takes part in the song's comparison.
        const auto quietest = c.english.ends_with("dBFS") ? "bass -23.0 LUFS" : "drums -20.0 LUFS";
        EXPECT_NE(en.out.find("e1 Song A / Revision v1: loudest drums -20.0 LUFS, quietest " +
                              std::string(quietest) + "\n"),
                  std::string::npos)
            << en.out;
        const auto zh = levels("zh");
        EXPECT_TRUE(zh.out.starts_with("e1 bass · bass.wav · " + c.chinese + "\n")) << zh.out;
    }
}

TEST_F(LevelsCommand, LoadingFailuresExitWith1) {
    // There is no entry e9, so the override cannot be applied. Nothing goes to stdout.
    const auto badOverride = levels("en", {"e9=v2"});
    EXPECT_EQ(badOverride.status, 1);
    EXPECT_EQ(badOverride.err, "Could not apply the revision \"e9=v2\".\n");
    EXPECT_EQ(badOverride.out, "");

    const auto unknownRevision = levels("en", {"e1=v7"});
    EXPECT_EQ(unknownRevision.status, 1);
    EXPECT_EQ(unknownRevision.err, "a has no revision v7.\n");

    // A worksheet path that does not exist. The message only has to name the file.
    const auto missing = runProgram(velmoraProgram(), {"--levels", show.path("absent.json").string()},
                                    {{"ORAVI_SHOW_LANG", "en"}, {"XDG_CONFIG_HOME", config.path().string()}});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("absent.json"), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace oravi
