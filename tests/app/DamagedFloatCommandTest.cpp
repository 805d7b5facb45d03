// A 32-bit float stem holding samples that are not numbers (NaN, ±infinity) is damaged audio: one
// of them poisons every lane it is mixed into. Inspection names it as a problem of its revision,
// the export refuses it, and the level check shows no value computed from it. An extreme value that
// is still a number is audio like any other.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "support/RunProgram.h"
#include "support/ShowFixture.h"
#include "support/TempDir.h"

namespace oravi {
namespace {

namespace fs = std::filesystem;
using test::runProgram;
using test::velmoraProgram;

struct DamagedCase {
    const char* name;
    std::vector<std::pair<std::uint64_t, double>> damage;  // frame, value
    std::string english;                                   // the problem; empty when there is none
    std::string chinese;
    std::string levels;  // what --levels says of the stem, after "e1 bass · bass.wav · "
};

const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();
const std::string damagedEn = ". The audio is damaged: export the stem again from its source.";
const std::string damagedZh = "。音訊已損壞，請從來源重新匯出此分軌。";

const DamagedCase damagedCases[] = {
    {"OnePlusInfinity",
     {{24000, inf}},
     "1 sample is not a number (NaN or infinite), at 0.500 s" + damagedEn,
     "有1個樣本不是數值（NaN或無限大），在0.500秒" + damagedZh,
     "not measured: 1 sample is not a number (NaN or infinite), at 0.500 s"},
    {"NaNsAndMinusInfinity",
     {{12000, nan}, {12001, -inf}, {47999, -nan}},
     "3 samples are not numbers (NaN or infinite), the first at 0.250 s" + damagedEn,
     "有3個樣本不是數值（NaN或無限大），第一個在0.250秒" + damagedZh,
     "not measured: 3 samples are not numbers (NaN or infinite), the first at 0.250 s"},
    // Playback holds a float to ±8 (+18.1 dBFS); the level check shows what is played.
    {"AHugeNumber",
     {{24000, 1e30}},
     "",
     "",
     "-20.5 LUFS · LRA 0.0 LU · 18.1 dBTP · 18.1 dBFS · clipping: 1 samples, the first at 0.500 s"
     " · true peak above -1 dBTP"},
};

class DamagedFloat : public ::testing::TestWithParam<DamagedCase> {
protected:
    test::TempDir config;
    test::TempDir out;
    test::ShowFixture show;

    void SetUp() override {
        show.addDefaultStems("songs/a");
        const auto format = test::floatFormat(1, 48000);
        const auto damage = GetParam().damage;
        fs::remove(show.path("songs/a") / "bass.wav");
        test::WAVBuilder()
            .fmt(format)
            .data(format, 48000,
                  [&](std::uint64_t f, std::uint16_t) {
                      for (const auto& [frame, value] : damage)
                          if (frame == f) return value;
                      return 0.1 * std::sin(2 * std::numbers::pi * 1000 * f / 48000.0);
                  })
            .write(show.path("songs/a") / "bass.wav");
        show.save();
    }
    test::ProgramResult velmora(std::vector<std::string> arguments, const std::string& language) {
        return runProgram(velmoraProgram(), arguments,
                          {{"ORAVI_SHOW_LANG", language}, {"XDG_CONFIG_HOME", config.path().string()}},
                          out.path().string());
    }
};

TEST_P(DamagedFloat, IsAProblemAtInspectionTheExportRefusesAndNoLevelIsShown) {
    const auto& c = GetParam();
    const auto worksheet = show.worksheetPath().string();
    const std::string heading = "e1 Song A / Revision v1: 2 stems, 48000 frames\n";

    const auto en = velmora({"--inspect", worksheet}, "en");
    const auto zh = velmora({"--inspect", worksheet}, "zh");
    const auto exported = velmora({"--export", worksheet, "pkg"}, "en");
    if (c.english.empty()) {
        EXPECT_EQ(en.out, heading);
        EXPECT_EQ(en.status, 0) << en.err;
        EXPECT_EQ(exported.status, 0) << exported.err;
    } else {
        EXPECT_EQ(en.out, heading + "  To fix · bass.wav · " + c.english + "\n");
        EXPECT_EQ(zh.out, heading + "  待修正 · bass.wav · " + c.chinese + "\n");
        EXPECT_EQ(exported.status, 1);
        EXPECT_EQ(exported.err, "Song A / Revision v1 · bass.wav · " + c.english + "\n");
        EXPECT_FALSE(fs::exists(out / "pkg"));
    }

    const auto levels = velmora({"--levels", worksheet}, "en");
    EXPECT_EQ(levels.status, 0) << levels.err;
    EXPECT_TRUE(levels.out.starts_with("e1 bass · bass.wav · " + c.levels + "\n")) << levels.out;
}

INSTANTIATE_TEST_SUITE_P(Stems, DamagedFloat, ::testing::ValuesIn(damagedCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace oravi
