// "velmora --verify": a package checked file by file, and two rigs compared.
#include <gtest/gtest.h>

#include "export/PackageWriter.h"
#include "package/PackageFixture.h"
#include "support/Environment.h"
#include "support/RunProgram.h"
#include "support/ShowFixture.h"
#include "support/TempDir.h"

namespace oravi {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Code run in this process reports in English through ScopedLanguage, while each run of the
// program sets ORAVI_SHOW_LANG itself; place holds every package and is the program's working
// folder, so packages are named by relative paths.
struct VerifyCommand : ::testing::Test {
    test::ScopedLanguage language{"en"};
    TempDir place;

    // Exports a one-song show (1 s, timecode from 90000) whose bass has content `seed`.
    fs::path package(const std::string& name, int seed = 2) {
        // Only the bass depends on seed, so two packages with different seeds differ in bass.wav
        // and in what show.json records of it, as the rig comparison expects.
        test::ShowFixture show;
        // 90000 is what setlist.csv keeps after the export, which the TimecodeStart edit later
        // contradicts in show.json.
        show.worksheet["setlist"][0]["timecodeStartFrame"] = 90000;
        show.addStem("songs/a", "drums.wav", test::pcmFormat(2, 48000, 24), 48000, std::nullopt, 1);
        show.addStem("songs/a", "bass.wav", test::pcmFormat(1, 48000, 16), 48000, std::nullopt, seed);
        Velmora::exportShow(show.load(), place / name);
        return place / name;
    }
    test::ProgramResult verify(const std::vector<std::string>& packages,
                               const std::string& language = "en") const {
        // Packages follow --verify in the order given, which is also the order of their printed
        // lines.
        std::vector<std::string> arguments{"--verify"};
        arguments.insert(arguments.end(), packages.begin(), packages.end());
        return test::runProgram(test::velmoraProgram(), arguments, {{"ORAVI_SHOW_LANG", language}},
                                place.path().string());
    }
};

// 8 files and 0:01 come from the one song of one-second stems; the zh run changes the words but
// not the counts.
TEST_F(VerifyCommand, OnePackagePrintsTitleCountsLengthAndThatItVerified) {
    package("pkg");
    const auto en = verify({"pkg"});
    EXPECT_EQ(en.status, 0) << en.err;
    EXPECT_EQ(en.out, "Test Show · 1 songs · 8 files · 0:01 · verified\n");
    EXPECT_EQ(en.err, "");
    const auto zh = verify({"pkg"}, "zh");
    EXPECT_EQ(zh.out, "Test Show · 1首 · 8個檔案 · 0:01 · 驗證無誤\n");
}

// The drums' bytes make a readable WAV whose content no longer matches the checksum recorded for
// bass.wav; on failure nothing goes to standard output.
TEST_F(VerifyCommand, AChangedFileFailsWithTheLoadersMessage) {
    const auto pkg = package("pkg");
    test::writeFile(pkg / "Songs" / "e1" / "bass.wav", test::readFile(pkg / "Songs" / "e1" / "drums.wav"));
    const auto result = verify({"pkg"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Songs/e1/bass.wav failed its checksum. Export the show package again.\n");
}

// A recursive copy is byte for byte the same, so both lines verify, the agreement line follows and
// the exit status is 0.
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

// Seeds 2 and 9 make only the bass and the manifest differ; "Songs/e1/bass.wav" precedes
// "show.json" as it would in byte order, where 'S' sorts before 's'.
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

// show.json edited by hand after the export: the tables it must agree with are fingerprinted.
struct ManifestEdit {
    // Case name, used as the test suffix and by PrintTo.
    const char* name;
    std::function<void(const fs::path& package)> apply;
    std::string english;  // standard error, "{pkg}" standing for the package's absolute path
    std::string chinese;
};

// Lets gtest print a case by its name rather than dumping the struct's bytes.
void PrintTo(const ManifestEdit& edit, std::ostream* out) { *out << edit.name; }

// Each parameter runs on the VerifyCommand fixture, so every edit starts from a freshly exported
// package.
class EditedManifest : public VerifyCommand, public ::testing::WithParamInterface<ManifestEdit> {};

TEST_P(EditedManifest, FailsWithOneLineNamingThePackageTheTableAndTheFact) {
    const auto pkg = package("pkg");
    GetParam().apply(pkg);
    // Both languages check the same edited package; only the expected text and ORAVI_SHOW_LANG
    // change.
    for (const auto& [language, expected] :
         {std::pair{"en", GetParam().english}, {"zh", GetParam().chinese}}) {
        auto message = expected;
        // Replaces the 5 characters of the single "{pkg}" with the package's path.
        message.replace(message.find("{pkg}"), 5, pkg.string());
        const auto result = verify({"pkg"}, language);
        EXPECT_EQ(result.status, 1) << language;
        EXPECT_EQ(result.out, "") << language;
        EXPECT_EQ(result.err, message + "\n") << language;
    }
}

// Gives the generic lambdas below a concrete nlohmann::json& to be called with, as std::function
// needs.
void editManifest(const fs::path& package, const std::function<void(nlohmann::json&)>& edit) {
    test::editManifest(package, edit);
}

INSTANTIATE_TEST_SUITE_P(
    Reproductions, EditedManifest,
    ::testing::Values(
        ManifestEdit{
            "TimecodeStart",
            [](auto p) {
                // Only show.json changes; setlist.csv still holds 90000, so the mismatch is
                // reported on timecode_start_frame of e1.
                editManifest(p, [](auto& m) { m["setlist"][0]["entry"]["timecodeStartFrame"] = 80000; });
            },
            "The show package \"{pkg}\" does not agree with setlist.csv: timecode_start_frame of e1 is "
            "\"80000\" in show.json but \"90000\" in setlist.csv.",
            "演出包「{pkg}」與setlist.csv不符：e1的timecode_start_frame在show.json為「80000」，在setlist."
            "csv為「90000」。"},
        ManifestEdit{
            "Ports", [](auto p) { editManifest(p, [](auto& m) {
                                      // The ports list is shown joined by "/", so {4, 5} is
                                      // reported as "4/5" against "1/2" in patch.csv.
                                      m["patch"][0]["ports"] = {4, 5};
                                  }); },
            "The show package \"{pkg}\" does not agree with patch.csv: ports of drums is \"4/5\" in "
            "show.json but \"1/2\" in patch.csv.",
            "演出包「{pkg}」與patch.csv不符：drums的ports在show.json為「4/5」，在patch.csv為「1/2」。"},
        ManifestEdit{
            "SongTitle",
            [](auto p) { editManifest(p, [](auto& m) { m["setlist"][0]["title"] = "Song Z"; }); },
            "The show package \"{pkg}\" does not agree with setlist.csv: song of e1 is \"Song Z\" in "
            "show.json but \"Song A\" in setlist.csv.",
            "演出包「{pkg}」與setlist.csv不符：e1的song在show.json為「Song Z」，在setlist.csv為「Song A」。"},
        ManifestEdit{"KeyTwice",
                     [](auto p) {
                         // The raw text is edited because a parsed JSON object keeps one value per
                         // key; inserting after the first character puts a second sampleRate into
                         // the outermost object.
                         auto text = test::readFile(p / "show.json");
                         text.insert(1, "\"sampleRate\": 44100,");
                         test::writeFile(p / "show.json", text);
                     },
                     "\"{pkg}/show.json\" has the key \"sampleRate\" twice in one object.",
                     "「{pkg}/show.json」的同一個物件中有兩個「sampleRate」鍵。"}),
    [](const auto& info) { return std::string(info.param.name); });

// The show's title is in no table: whatever it holds verifies, and is printed on one line.
TEST_F(VerifyCommand, ControlCharactersOfTheTitleArePrintedAsVisibleSymbols) {
    // A title as stored in show.json and the line expected for it in the output.
    struct Case {
        std::string title;
        std::string shown;
    };
    // The NUL title is built with an explicit length of 9 so the string keeps its NUL; a NUL, a
    // line feed and an escape sequence must each verify and print as visible symbols on a single
    // line.
    for (const auto& [title, shown] :
         {Case{std::string("Test\0Show", 9), "Test␀Show"}, Case{"Test\nShow", "Test␊Show"},
          Case{"Test\x1b[2JShow", "Test␛[2JShow"}}) {
        const auto pkg = package("pkg");
        editManifest(pkg, [&](auto& m) { m["title"] = title; });
        const auto result = verify({"pkg"});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, shown + " · 1 songs · 8 files · 0:01 · verified\n");
        // Removing the package lets the next case export under the same name.
        fs::remove_all(pkg);
    }
}

// Files that copies made on other systems leave behind are named, and change nothing else.
TEST_F(VerifyCommand, FilesTheShowDoesNotIncludeAreNamedWithoutFailing) {
    // Stray entries: two hidden files, an empty folder and a symbolic link.
    const auto pkg = package("pkg");
    test::writeFile(pkg / ".DS_Store", "x");
    test::writeFile(pkg / "Songs" / "e1" / "._bass.wav", "x");
    fs::create_directories(pkg / "Notes" / "empty");
    fs::create_symlink("show.json", pkg / "Notes" / "link");
    // Exit status 0 and empty standard error: the extras are listed by path after the verified
    // line, the link among them, while the empty folder is not listed.
    const auto en = verify({"pkg"});
    EXPECT_EQ(en.status, 0) << en.err;
    EXPECT_EQ(en.out,
              "Test Show · 1 songs · 8 files · 0:01 · verified\n"
              "pkg/.DS_Store · not part of the show\n"
              "pkg/Notes/link · not part of the show\n"
              "pkg/Songs/e1/._bass.wav · not part of the show\n");
    EXPECT_EQ(en.err, "");
    // With a trailing slash on the argument, the listed paths still read "pkg/..." with no doubled
    // slash.
    const auto zh = verify({"pkg/"}, "zh");
    EXPECT_EQ(zh.status, 0) << zh.err;
    EXPECT_EQ(zh.out,
              "Test Show · 1首 · 8個檔案 · 0:01 · 驗證無誤\n"
              "pkg/.DS_Store · 不屬於這場演出\n"
              "pkg/Notes/link · 不屬於這場演出\n"
              "pkg/Songs/e1/._bass.wav · 不屬於這場演出\n");
}

// Thumbs.db exists only in the copy: it is listed under the copy's name, yet the two packages
// still agree and the status is 0.
TEST_F(VerifyCommand, FilesOutsideTheShowAreListedButDoNotMakeTwoShowsDiffer) {
    const auto pkg = package("pkg");
    fs::copy(pkg, place / "copy", fs::copy_options::recursive);
    test::writeFile(place / "copy" / "Thumbs.db", "x");
    const auto result = verify({"pkg", "copy"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out,
              "Test Show · 1 songs · 8 files · 0:01 · verified\n"
              "Test Show · 1 songs · 8 files · 0:01 · verified\n"
              "copy/Thumbs.db · not part of the show\n"
              "Both packages carry the same show.\n");
}

// With two packages, a failure says which one it is about, by the path as typed.
TEST_F(VerifyCommand, AFailureOfOneOfTwoPackagesNamesIt) {
    const auto pkg = package("pkg");
    fs::copy(pkg, place / "copy", fs::copy_options::recursive);
    test::writeFile(place / "copy" / "Songs" / "e1" / "bass.wav",
                    test::readFile(pkg / "Songs" / "e1" / "drums.wav"));
    // The first package's line is printed before the second fails, and the failure is prefixed
    // with "copy" as typed.
    const auto damaged = verify({"pkg", "copy"});
    EXPECT_EQ(damaged.status, 1);
    EXPECT_EQ(damaged.out, "Test Show · 1 songs · 8 files · 0:01 · verified\n");
    EXPECT_EQ(damaged.err,
              "Package \"copy\": Songs/e1/bass.wav failed its checksum. Export the show package again.\n");
    // A missing first package stops the run before anything is printed; the expected path is built
    // from the canonical working folder.
    const auto missing = verify({"gone", "pkg"}, "zh");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "演出包「gone」：無法讀取「" +
                               (fs::canonical(place.path()) / "gone" / "show.json").string() + "」。\n");
    // With a single package the same failure carries no "Package" prefix.
    const auto alone = verify({"gone"});
    EXPECT_EQ(alone.err,
              "Could not read \"" + (fs::canonical(place.path()) / "gone" / "show.json").string() + "\".\n");
}

}  // namespace
}  // namespace oravi
