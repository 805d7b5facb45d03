/*
 * Tests the lookups on a loaded show and the reading of a worksheet from disk. twoRevisions builds
 * a LoadedShow in memory: one song whose scan list holds r1, r2 and then r1 again, each with its
 * own songFrames, so a lookup's result shows which entry it returned. The ShowReading fixture
 * fixes the language to English and provides a ShowFixture whose worksheet each test edits before
 * loading. Those tests check the canonical source path, the scans and problems of each revision,
 * the size limit, file errors and validation. RevisionFolder loads one worksheet with each of four
 * refused revision folders and expects the read to stop at the first refusal in worksheet order.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "inspect/LoadedShow.h"
#include "inspect/ShowReading.h"
#include "support/Environment.h"
#include "support/ShowFixture.h"

namespace oravi {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::ShowFixture;

// Runs the action and returns the message of any std::exception it throws, or an empty string if
// it returns normally. Tests compare this string to the expected message, so a call that should
// have failed shows up as "" in the mismatch output. Exceptions not derived from std::exception
// are not caught.
std::string failure(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

// Each scan gets a distinct songFrames (1, 2, 3), so the value a lookup returns identifies the
// entry it found.
LoadedShow twoRevisions() {
    LoadedShow show;
    show.project.songs = {{"a", "Song A", {}}};
    RevisionScan r1;
    r1.revision.id = "r1";
    r1.songFrames = 1;
    RevisionScan r2;
    r2.revision.id = "r2";
    r2.songFrames = 2;
    // The copy keeps r1's id "r1" and changes only songFrames to 3, which puts a duplicate id
    // later in the list.
    RevisionScan r1Again = r1;
    r1Again.songFrames = 3;
    // The order matters: the first r1 is at index 0 and its duplicate at index 2, behind r2.
    show.scans["a"] = {r1, r2, r1Again};
    return show;
}

TEST(LoadedShowScan, FirstScanWithTheRevisionID) {
    const auto show = twoRevisions();
    EXPECT_EQ(show.scan({"e1", "a", "r2", 0, 0}).songFrames, 2);
    // The result is 1, not 3: when two scans share a revision id, the earlier one wins.
    EXPECT_EQ(show.scan({"e1", "a", "r1", 0, 0}).songFrames, 1);
}

TEST(LoadedShowScan, MissingRevisionOrSongNamesBothInEitherLanguage) {
    const auto show = twoRevisions();
    // Only the song and revision parts of the key change across these calls; "e1" and the two
    // zeros are the same in every call.
    const auto missing = [&](const char* song, const char* revision) {
        return failure([&] { show.scan({"e1", song, revision, 0, 0}); });
    };
    {
        // The block ends the zh scope before the en one begins, so only one ScopedLanguage is
        // active at a time.
        test::ScopedLanguage zh("zh");
        EXPECT_EQ(missing("a", "r3"), "a找不到版本r3。");
        // A song id that is unknown produces the same revision message, naming the song id as it
        // was given.
        EXPECT_EQ(missing("b", "r1"), "b找不到版本r1。");
        // "R1" does not find "r1": revision ids are compared case-sensitively.
        EXPECT_EQ(missing("a", "R1"), "a找不到版本R1。");
    }
    test::ScopedLanguage en("en");
    EXPECT_EQ(missing("a", "r3"), "a has no revision r3.");
}

TEST(LoadedShowTitle, SongTitleOrTheIDItself) {
    const auto show = twoRevisions();
    EXPECT_EQ(show.title("a"), "Song A");
    // An unknown song id is returned unchanged in place of a title.
    EXPECT_EQ(show.title("zz"), "zz");
}

// --- Velmora::read -----------------------------------------------------------------------------------

class ShowReading : public ::testing::Test {
protected:
    // Declared before show, so English is already in force when the fixture is built and during
    // every load.
    test::ScopedLanguage language{"en"};
    ShowFixture show;
};

TEST_F(ShowReading, EveryRevisionIsInspectedInOrderAlsoUnusedOnesAndMissingFolders) {
    show.addDefaultStems("songs/a");
    // The second revision of song a points at a folder that does not exist.
    show.worksheet["songs"][0]["revisions"].push_back(test::defaultRevision("v2", "songs/missing"));
    show.worksheet["songs"].push_back(
        {{"id", "b"}, {"title", "Song B"}, {"revisions", {test::defaultRevision("x", "songs/a")}}});
    // The missing folder does not stop the read. It becomes a problem on that revision's scan, as
    // the assertions below check.
    const auto loaded = show.load();
    EXPECT_EQ(loaded.source, fs::canonical(show.worksheetPath()));
    EXPECT_EQ(loaded.project.title, "Test Show");
    ASSERT_EQ(loaded.scans.size(), 2u);
    const auto& a = loaded.scans.at("a");
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0].revision.id, "v1");
    EXPECT_TRUE(a[0].problems.empty());
    EXPECT_EQ(a[0].stems.size(), 2u);
    EXPECT_EQ(a[1].revision.id, "v2");
    EXPECT_EQ(a[1].problems,
              std::vector<std::string>{"Could not open \"missing\": No such file or directory."});
    // The folder shared with song a yields its two default stems again.
    EXPECT_EQ(loaded.scans.at("b").at(0).stems.size(), 2u);
}

TEST_F(ShowReading, AWorksheetReachedThroughALinkIsResolved) {
    show.addDefaultStems("songs/a");
    show.save();
    test::TempDir elsewhere;
    // The worksheet is reached through a symbolic link in another temporary directory. The
    // recorded source is the link's target, not the link.
    fs::create_symlink(show.worksheetPath(), elsewhere / "link.json");
    const auto loaded = Velmora::read(elsewhere / "link.json");
    EXPECT_EQ(loaded.source, fs::canonical(show.worksheetPath()));
    EXPECT_TRUE(loaded.scans.at("a").at(0).problems.empty());
    // "." and ".." in the given path are removed.
    const auto dotted = show.root() / "songs" / ".." / "." / "show.json";
    EXPECT_EQ(Velmora::read(dotted).source, fs::canonical(show.worksheetPath()));
}

TEST_F(ShowReading, EightMebibytesAreReadAndOneByteMoreIsNot) {
    show.addDefaultStems("songs/a");
    auto text = show.worksheet.dump();
    // 8388608 is 8 × 1024 × 1024. Padding the JSON with trailing spaces keeps it valid, so only
    // the size decides the outcome.
    text.resize(8388608, ' ');
    test::writeFile(show.worksheetPath(), text);
    EXPECT_NO_THROW(Velmora::read(show.worksheetPath()));
    // One byte over the limit.
    text.push_back(' ');
    test::writeFile(show.worksheetPath(), text);
    // The size message names the canonical path.
    EXPECT_EQ(failure([&] { Velmora::read(show.worksheetPath()); }),
              fs::canonical(show.worksheetPath()).string() + " is larger than 8388608 bytes.");
}

TEST_F(ShowReading, MissingFileFolderAndUndecodableText) {
    // The whole path: every show folder has its "show.json".
    const auto root = fs::canonical(show.root());
    // A missing file is reported as unreadable, with its path made absolute under the canonical
    // root.
    EXPECT_EQ(failure([&] { Velmora::read(show.root() / "none.json"); }),
              "Could not read \"" + (root / "none.json").string() + "\".");
    // A directory whose name ends in .json is refused because it is not a regular file.
    fs::create_directory(show.root() / "dir.json");
    EXPECT_EQ(failure([&] { Velmora::read(show.root() / "dir.json"); }),
              "The source \"" + (root / "dir.json").string() + "\" must be a regular file.");
    // The text is 13 characters long and stops after a comma, so the parser fails at column 14.
    // This message names only the file name, not the whole path.
    test::writeFile(show.worksheetPath(), std::string("{\"schema\": 1,"));
    EXPECT_EQ(failure([&] { Velmora::read(show.worksheetPath()); }),
              "\"show.json\" is not valid JSON at line 1, column 14. Detail: syntax error while parsing "
              "object key - "
              "unexpected end of input; expected string literal");
}

TEST_F(ShowReading, ValidationFailureEndsTheRead) {
    // 47999 is not one of the allowed rates. The validation error escapes from the load, so no
    // scans are produced.
    show.worksheet["sampleRate"] = 47999;
    EXPECT_EQ(failure([&] { show.load(); }), "The sample rate must be 44.1, 48, 88.2 or 96 kHz.");
}

// label names the gtest case; message is the exact text the read must fail with.
struct FolderCase {
    std::string label;
    std::string folder;  // of the second song's revision
    std::string message;
};

// Lets gtest print a parameter by its label instead of by its bytes.
void PrintTo(const FolderCase& c, std::ostream* out) { *out << c.label; }

class RevisionFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(RevisionFolder, RefusalEndsTheWholeReadWithTheFirstRefusal) {
    test::ScopedLanguage en("en");
    ShowFixture show;
    show.addDefaultStems("songs/a");
    test::TempDir outside;
    fs::create_directories(show.root() / "real");
    // "linked" is a directory symlink to "real", used by the two link cases.
    fs::create_directory_symlink(show.root() / "real", show.root() / "linked");
    auto& songs = show.worksheet["songs"];
    songs.push_back(
        {{"id", "b"}, {"title", "B"}, {"revisions", {test::defaultRevision("v1", GetParam().folder)}}});
    // A later revision that is refused too: the first refusal in worksheet order is the one reported.
    songs.push_back({{"id", "c"}, {"title", "C"}, {"revisions", {test::defaultRevision("v1", "../later")}}});
    // The message always comes from song b: song c's "../later" is refused too, but it comes later
    // in the worksheet.
    EXPECT_EQ(failure([&] { show.load(); }), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, RevisionFolder,
    ::testing::Values(
        FolderCase{"Climbs", "songs/../../x", "Use a path relative to the worksheet: \"songs/../../x\"."},
        FolderCase{"Absolute", "/tmp", "Use a path relative to the worksheet: \"/tmp\"."},
        FolderCase{"ThroughALink", "linked/song", "Sources cannot be symbolic links: \"linked/song\"."},
        FolderCase{"IsALink", "linked", "Sources cannot be symbolic links: \"linked\"."}),
    [](const auto& info) { return info.param.label; });

}  // namespace
}  // namespace oravi
