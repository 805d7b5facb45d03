// "velmora --verify": a package checked file by file, and two rigs compared.
#include <gtest/gtest.h>

#include "export/PackageWriter.h"
#include "support/Environment.h"
#include "support/RunProgram.h"
#include "support/ShowFixture.h"
#include "support/TempDir.h"

namespace oravi {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

struct VerifyCommand : ::testing::Test {
    test::ScopedLanguage language{"en"};
    TempDir place;

    // Exports a one-song show (1 s) whose bass has content `seed`.
    fs::path package(const std::string& name, int seed = 2) {
        test::ShowFixture show;
        show.addStem("songs/a", "drums.wav", test::pcmFormat(2, 48000, 24), 48000, std::nullopt, 1);
        show.addStem("songs/a", "bass.wav", test::pcmFormat(1, 48000, 16), 48000, std::nullopt, seed);
        Velmora::exportShow(show.load(), place / name);
        return place / name;
    }
    test::ProgramResult verify(const std::vector<std::string>& packages,
                               const std::string& language = "en") const {
        std::vector<std::string> arguments{"--verify"};
        arguments.insert(arguments.end(), packages.begin(), packages.end());
        return test::runProgram(test::velmoraProgram(), arguments, {{"ORAVI_SHOW_LANG", language}},
                                place.path().string());
    }
};

TEST_F(VerifyCommand, OnePackagePrintsTitleCountsLengthAndThatItVerified) {
    package("pkg");
    const auto en = verify({"pkg"});
    EXPECT_EQ(en.status, 0) << en.err;
    EXPECT_EQ(en.out, "Test Show · 1 songs · 8 files · 0:01 · verified\n");
    EXPECT_EQ(en.err, "");
    const auto zh = verify({"pkg"}, "zh");
    EXPECT_EQ(zh.out, "Test Show · 1首 · 8個檔案 · 0:01 · 驗證無誤\n");
}

TEST_F(VerifyCommand, AChangedFileFailsWithTheLoadersMessage) {
    const auto pkg = package("pkg");
    test::writeFile(pkg / "Songs" / "e1" / "bass.wav", test::readFile(pkg / "Songs" / "e1" / "drums.wav"));
    const auto result = verify({"pkg"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Songs/e1/bass.wav failed its checksum. Export the show package again.\n");
}

TEST_F(VerifyCommand, ACopyCarriesTheSameShow) {
    const auto pkg = package("pkg");
    fs::copy(pkg, place / "copy", fs::copy_options::recursive);
    const auto result = verify({"pkg", "copy"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out,
              "Test Show · 1 songs · 8 files · 0:01 · verified\n"
              "Test Show · 1 songs · 8 files · 0:01 · verified\n"
              "Both packages carry the same show.\n");
}

TEST_F(VerifyCommand, OtherRigsListTheFilesThatDifferInPathOrder) {
    package("pkg", 2);
    package("other", 9);
    const auto result = verify({"pkg", "other"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out,
              "Test Show · 1 songs · 8 files · 0:01 · verified\n"
              "Test Show · 1 songs · 8 files · 0:01 · verified\n"
              "Songs/e1/bass.wav\n"
              "show.json\n");
    EXPECT_EQ(result.err, "The two packages do not carry the same show; the files listed above differ.\n");
}

}  // namespace
}  // namespace oravi
