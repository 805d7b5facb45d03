/*
 * Runs the built program's --export command on a small fixture show and checks the one-line
 * summary, which revision each setlist entry ends up with, the refusals and their messages, and
 * that outside tools read the package back as its manifest describes. SetUp gives song a three
 * revisions and saves the worksheet once. velmora() runs the program with the temporary folder out
 * as its working folder, so relative outputs such as "pkg" land there. exportTo() builds the
 * argument list and manifest() parses a package's show.json. Most tests also check that the
 * worksheet file is left unchanged.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <sstream>

#include "base/Fingerprint.h"
#include "support/RunProgram.h"
#include "support/ShowFixture.h"
#include "support/TempDir.h"

namespace oravi {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::readFile;
using test::runProgram;
using test::ShowFixture;
using test::TempDir;
using test::velmoraProgram;

// A program found on PATH, or "" when it is not installed.
std::string installed(const std::string& name) {
    // With PATH unset the search falls back to /usr/bin and /bin, so the skip below still finds
    // tools installed in the usual places.
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && ::access((fs::path(folder) / name).c_str(), X_OK) == 0)
            return (fs::path(folder) / name).string();
    return "";
}

// Song a has revision v1 (drums and bass, 1 s), r2 (bass and float keys, 0.5 s) and x (v1's folder).
struct ExportCommand : ::testing::Test {
    ShowFixture show;
    // Working folder of every run, so each relative output path names a folder inside it.
    TempDir out;
    // Handed to the program as XDG_CONFIG_HOME, so every run of the fixture starts from the same
    // empty folder.
    TempDir config;

    void SetUp() override {
        show.addDefaultStems("songs/a");
        // 24000 frames at 48000 Hz is the half second that the fixture comment gives r2.
        show.addStem("songs/a2", "bass.wav", test::pcmFormat(1, 48000, 16), 24000, std::nullopt, 5);
        show.addStem("songs/a2", "keys.wav", test::floatFormat(2, 48000), 24000, std::nullopt, 6);
        // The new row routes the keys role to FOH on ports 4 and 5; without it the float keys stem
        // of r2 would have no patch row.
        show.worksheet["patch"].push_back({{"role", "keys"}, {"destination", "FOH"}, {"ports", {4, 5}}});
        auto r2 = test::defaultRevision("r2", "songs/a2");
        r2["lengthFrames"] = 24000;
        show.worksheet["songs"][0]["revisions"].push_back(r2);
        // x points at v1's folder, so it has the same audio as v1 under another id and gives the
        // override cases a second revision that exists.
        show.worksheet["songs"][0]["revisions"].push_back(test::defaultRevision("x", "songs/a"));
        // Saved once, after every edit, so the program reads the finished worksheet; a test that
        // edits it later must save again.
        show.save();
    }

    test::ProgramResult velmora(const std::vector<std::string>& arguments,
                                const std::string& language = "en") {
        // The last argument is the working folder, which is why the outputs below are checked
        // under out.
        return runProgram(velmoraProgram(), arguments,
                          {{"ORAVI_SHOW_LANG", language}, {"XDG_CONFIG_HOME", config.path().string()}},
                          out.path().string());
    }

    std::vector<std::string> exportTo(const std::string& output,
                                      const std::vector<std::string>& overrides = {}) {
        std::vector<std::string> arguments{"--export", show.worksheetPath().string(), output};
        arguments.insert(arguments.end(), overrides.begin(), overrides.end());
        return arguments;
    }

    json manifest(const fs::path& package) { return json::parse(readFile(package / "show.json")); }
};

TEST_F(ExportCommand, PrintsTheSummaryInEitherLanguageWithTheOutputAsTyped) {
    const auto worksheet = fingerprint(show.worksheetPath());
    const auto zh = velmora(exportTo("./pkg-zh"), "zh");
    EXPECT_EQ(zh.status, 0) << zh.err;
    EXPECT_EQ(zh.err, "");
    // The output is echoed as typed, "./pkg-zh" with its leading dot and slash, not as a resolved
    // path.
    EXPECT_EQ(zh.out, "Test Show \xC2\xB7 1首 \xC2\xB7 8個檔案 \xC2\xB7 ./pkg-zh\n");
    EXPECT_TRUE(fs::is_regular_file(out / "pkg-zh" / "show.json"));

    const auto en = velmora(exportTo("pkg-en"), "en");
    EXPECT_EQ(en.status, 0) << en.err;
    EXPECT_EQ(en.out, "Test Show \xC2\xB7 1 songs \xC2\xB7 8 files \xC2\xB7 pkg-en\n");
    EXPECT_TRUE(fs::is_regular_file(out / "pkg-en" / "show.json"));

    std::set<std::string> names;
    for (const auto& item : fs::directory_iterator(out.path())) names.insert(item.path().filename().string());
    // Exactly the two packages, so an export leaves no temporary or partial folder beside its
    // output.
    EXPECT_EQ(names, (std::set<std::string>{"pkg-en", "pkg-zh"}));
    EXPECT_EQ(fingerprint(show.worksheetPath()), worksheet);
}

// A title with a line break is exported as it is and printed on one line, and the package verifies.
TEST_F(ExportCommand, ATitleWithALineBreakIsPrintedOnOneLine) {
    show.worksheet["title"] = "Test\nShow";
    show.worksheet["songs"][0]["title"] = "Song\r\nA";
    show.save();
    const auto exported = velmora(exportTo("pkg"));
    EXPECT_EQ(exported.status, 0) << exported.err;
    // The summary turns the line break into a visible symbol so it stays one line, while the
    // manifest below keeps the real "\n".
    EXPECT_EQ(exported.out, "Test␊Show \xC2\xB7 1 songs \xC2\xB7 8 files \xC2\xB7 pkg\n");
    EXPECT_EQ(manifest(out / "pkg")["title"], "Test\nShow");
    const auto verified = velmora({"--verify", "pkg"});
    EXPECT_EQ(verified.status, 0) << verified.err;
    EXPECT_EQ(verified.out, "Test␊Show \xC2\xB7 1 songs \xC2\xB7 8 files \xC2\xB7 0:01 \xC2\xB7 verified\n");
}

TEST_F(ExportCommand, MissingOutputIsReportedOnlyAfterTheWorksheetLoads) {
    // With no output argument the message is the same in both runs apart from language, and
    // nothing reaches standard output.
    for (const auto& [language, message] : std::vector<std::pair<std::string, std::string>>{
             {"zh", "請指定演出包輸出路徑。\n"}, {"en", "Give the output path for the show package.\n"}}) {
        const auto result = velmora({"--export", show.worksheetPath().string()}, language);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, message);
        EXPECT_EQ(result.out, "");
    }
    // Truncated JSON: the load error must win over the missing-output message, which shows that
    // the output check comes after loading.
    test::writeFile(show.worksheetPath(), "{\"schema\": 1,");
    const auto broken = velmora({"--export", show.worksheetPath().string()});
    EXPECT_EQ(broken.status, 1);
    EXPECT_NE(broken.err, "");
    EXPECT_NE(broken.err, "Give the output path for the show package.\n");
    const auto missing = velmora({"--export", (show.root() / "none.json").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err, "Give the output path for the show package.\n");
}

struct OverrideCase {
    const char* name;
    std::vector<std::string> overrides;
    std::string revision;  // exported revision of e1, or "" when the export fails
    std::string error;     // English standard error when it fails
};

class Overrides : public ExportCommand, public ::testing::WithParamInterface<OverrideCase> {};

TEST_P(Overrides, SwitchEntriesToOtherRevisionsOrFailWithTheWholeArgument) {
    const auto& c = GetParam();
    const auto worksheet = readFile(show.worksheetPath());
    const auto result = velmora(exportTo("pkg", c.overrides));
    // On failure the working folder must stay empty, so a refused override writes no part of a
    // package.
    if (c.revision.empty()) {
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, c.error);
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(fs::is_empty(out.path()));
    } else {
        ASSERT_EQ(result.status, 0) << result.err;
        const auto song = manifest(out / "pkg")["setlist"][0];
        EXPECT_EQ(song["entry"]["revision"], c.revision);
        // endFrame follows the revision: 24000 frames for r2, 48000 for v1.
        EXPECT_EQ(song["endFrame"], c.revision == "r2" ? 24000 : 48000);
    }
    EXPECT_EQ(readFile(show.worksheetPath()), worksheet);  // overrides live in memory only
}

const std::string unknownRevision = "e1 points to a song or revision that does not exist.\n";
const std::string entryTwice = "The setlist entry \"e1\" is given a revision twice.\n";

// Traced through the cases: text before the first '=' is the entry and everything after it is the
// revision, so "e1=r2=x" asks for revision "r2=x". Leading '=' signs are skipped first, so
// "==e1=r2" acts as "e1=r2". An empty entry or revision, a missing '=', or an unknown entry gives
// "Could not apply". A repeated entry is refused even when one of its revisions is unknown, and a
// bad argument after a good one still fails the export.
INSTANTIATE_TEST_SUITE_P(
    Arguments, Overrides,
    ::testing::Values(
        OverrideCase{"None", {}, "v1", ""}, OverrideCase{"EntryToRevision", {"e1=r2"}, "r2", ""},
        // An entry given twice is refused, whichever revisions it names.
        OverrideCase{"EntryTwice", {"e1=r2", "e1=v1"}, "", entryTwice},
        OverrideCase{"EntryTwiceFirstUnknown", {"e1=nope", "e1=r2"}, "", entryTwice},
        OverrideCase{"SameOverrideTwice", {"e1=r2", "e1=r2"}, "", entryTwice},
        OverrideCase{"EntryTwiceOnceWithLeadingEquals", {"e1=r2", "==e1=r2"}, "", entryTwice},
        OverrideCase{"LeadingEqualsSkipped", {"==e1=r2"}, "r2", ""},
        // revision "r2=x", neither "r2" nor "x", both of which exist
        OverrideCase{"RevisionKeepsLaterEquals", {"e1=r2=x"}, "", unknownRevision},
        OverrideCase{"RevisionIsEverythingAfterTheKeysEquals", {"e1==r2"}, "", unknownRevision},
        OverrideCase{"EmptyRevision", {"e1="}, "", "Could not apply the revision \"e1=\".\n"},
        OverrideCase{"RevisionOfOneEquals", {"e1=="}, "", unknownRevision},
        OverrideCase{"EmptyKey", {"=r2"}, "", "Could not apply the revision \"=r2\".\n"},
        OverrideCase{"NoEquals", {"e1"}, "", "Could not apply the revision \"e1\".\n"},
        OverrideCase{"Empty", {""}, "", "Could not apply the revision \"\".\n"},
        OverrideCase{"UnknownEntry", {"e9=r2"}, "", "Could not apply the revision \"e9=r2\".\n"},
        OverrideCase{"KeyIsCaseSensitive", {"E1=r2"}, "", "Could not apply the revision \"E1=r2\".\n"},
        OverrideCase{
            "BadOverrideAfterAGoodOne", {"e1=r2", "e1"}, "", "Could not apply the revision \"e1\".\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExportCommand, OverrideMessageInChinese) {
    // "=r2" has an empty entry, so it takes the "could not apply" message, here in Chinese.
    const auto result = velmora(exportTo("pkg", {"=r2"}), "zh");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "無法套用版本「=r2」。\n");
    const auto twice = velmora(exportTo("pkg", {"e1=r2", "e1=x"}), "zh");
    EXPECT_EQ(twice.status, 1);
    EXPECT_EQ(twice.err, "歌單項目「e1」的版本指定了兩次。\n");
}

TEST_F(ExportCommand, ExistingOutputIsRefused) {
    fs::create_directory(out / "pkg");
    // A folder of the same name already exists; it must be refused and left as empty as it was.
    const auto result = velmora(exportTo("pkg"), "zh");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "已存在同名演出包，請用新名稱。\n");
    EXPECT_TRUE(fs::is_empty(out / "pkg"));
}

// The package read back by tools that share no code with this program.
TEST_F(ExportCommand, IndependentReadersAgreeWithTheManifest) {
    const auto soxi = installed("soxi");
    const auto sha256sum = installed("sha256sum");
    // The test is skipped, not failed, on machines without these tools.
    if (soxi.empty() || sha256sum.empty()) GTEST_SKIP() << "needs soxi (sox) and sha256sum";

    // e2 and e3 reuse song a at timecode starts 1000 and 2000, and the override below moves only
    // e2 to the shorter r2.
    show.worksheet["setlist"].push_back({{"id", "e2"},
                                         {"song", "a"},
                                         {"revision", "v1"},
                                         {"overlapFrames", 0},
                                         {"timecodeStartFrame", 1000}});
    show.worksheet["setlist"].push_back({{"id", "e3"},
                                         {"song", "a"},
                                         {"revision", "v1"},
                                         {"overlapFrames", 0},
                                         {"timecodeStartFrame", 2000}});
    show.save();
    const auto result = velmora(exportTo("pkg", {"e2=r2"}));
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "Test Show \xC2\xB7 3 songs \xC2\xB7 18 files \xC2\xB7 pkg\n");

    const auto package = out / "pkg";
    const auto shown = manifest(package);
    // Each song folder maps to endFrame minus startFrame: 48000 for v1 entries and 24000 for e2.
    std::map<std::string, std::int64_t> lengths;  // folder → frames
    for (const auto& song : shown["setlist"])
        lengths[song["folder"]] =
            song["endFrame"].get<std::int64_t>() - song["startFrame"].get<std::int64_t>();
    EXPECT_EQ(lengths, (std::map<std::string, std::int64_t>{
                           {"Songs/e1", 48000}, {"Songs/e2", 24000}, {"Songs/e3", 48000}}));

    int wavs = 0;
    for (const auto& item : fs::recursive_directory_iterator(package)) {
        if (item.path().extension() != ".wav") continue;
        ++wavs;
        const auto relative = fs::relative(item.path(), package);
        // soxi -s prints the sample count, which must equal the length of the song folder that
        // holds the file.
        const auto frames = runProgram(soxi, {"-s", item.path().string()});
        ASSERT_EQ(frames.status, 0) << relative << frames.err;
        EXPECT_EQ(frames.out, std::to_string(lengths.at(relative.parent_path().generic_string())) + "\n")
            << relative;
        const auto rate = runProgram(soxi, {"-r", item.path().string()});
        EXPECT_EQ(rate.out, "48000\n") << relative;
    }
    // Three WAV files in each of the three song folders.
    EXPECT_EQ(wavs, 3 + 3 + 3);

    ASSERT_EQ(shown["media"].size(), 18u);
    std::vector<std::string> arguments;
    for (const auto& [path, digest] : shown["media"].items()) arguments.push_back(path);
    // sha256sum runs inside the package because the manifest's media keys are relative paths; each
    // output line is read as a digest followed by a path.
    const auto sums = runProgram(sha256sum, arguments, {}, package.string());
    ASSERT_EQ(sums.status, 0) << sums.err;
    std::stringstream lines(sums.out);
    for (std::string digest, path; lines >> digest >> path;) EXPECT_EQ(shown["media"][path], digest) << path;
    std::size_t files = 0;
    for (const auto& item : fs::recursive_directory_iterator(package))
        files += item.is_regular_file() ? 1 : 0;
    // Every regular file in the package is a media entry, except show.json itself, hence the plus
    // one.
    EXPECT_EQ(files, shown["media"].size() + 1);
}

}  // namespace
}  // namespace oravi
