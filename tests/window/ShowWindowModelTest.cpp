// The window's state and actions without pixels: every action driven through the model with the
// scripted services, on the demonstration show and on small shows built in temporary folders.
#include <gtest/gtest.h>

#include <QStringList>
#include <nlohmann/json.hpp>

#include "FakeServices.h"
#include "ModelFixture.h"
#include "TwoSongShows.h"
#include "app/window/ShowWindowModel.h"
#include "export/Schedule.h"
#include "inspect/ShowReading.h"
#include "support/ShowFixture.h"

namespace oravi::test {
namespace {

namespace fs = std::filesystem;

// The helpers dereference show() and selectedScan() without checking, so each is only used after a
// load that succeeded.
class WindowModel : public ModelFixture {
protected:
    // Lists the setlist ids in their current order, so the move tests can compare whole orders at
    // once.
    std::vector<std::string> order() const {
        std::vector<std::string> ids;
        for (const auto& entry : model.show()->project.setlist) ids.push_back(entry.id);
        return ids;
    }
    // Sets `exported` the quickest way there is: a handoff through the fake.
    void markExported() {
        // Queues the answer for the save panel that chooseHandoff opens, then waits; per the test
        // at the end, the package then reported as exported is services.handoffPackage.
        services.saveAnswers.push_back(fs::path("/handoff/out"));
        model.chooseHandoff(HandoffBridge::allTargets().front());
        ASSERT_TRUE(waitUntilIdle(model));
        ASSERT_TRUE(model.exported());
    }
    // Refers into the current scan, so the reference holds only until a new inspection replaces
    // that scan.
    const ShowProject::Revision& selectedRevision() const { return model.selectedScan()->revision; }
    // Searches the scanned stems by source name and throws when none matches, so a missing stem
    // fails the test instead of yielding a dangling reference.
    const Stem& scannedStem(const std::string& name) const {
        for (const auto& stem : model.selectedScan()->stems)
            if (stem.sourceName == name) return stem;
        throw std::runtime_error("no stem " + name);
    }
};

// Two songs, each with a drums and a bass stem; the patch also has a "keys" role nobody uses.
struct TwoSongShow : ShowFixture {
    // Adds a "keys" role to the patch (FOH, ports 4 and 5), adds the second song with 250, and
    // writes the worksheet before any test loads it.
    TwoSongShow() {
        worksheet["patch"].push_back({{"role", "keys"}, {"destination", "FOH"}, {"ports", {4, 5}}});
        addSongB(*this, 250);
        save();
    }
};

// Launch argument

TEST_F(WindowModel, OpenShowLoadsTheFollowingPathOnlyOnce) {
    // Two --open-show pairs are given, but only the first path is loaded (the demo's title), and
    // the load runs in the background, so the model is busy right after the call.
    TwoSongShow other;
    model.loadLaunchArguments({"velmora", "--open-show", QString::fromStdString(demoWorksheet().string()),
                               "--open-show", QString::fromStdString(other.worksheetPath().string())});
    ASSERT_TRUE(model.busy());
    ASSERT_TRUE(waitUntilIdle(model));
    ASSERT_TRUE(model.show());
    EXPECT_EQ(model.show()->project.title, "Velmora Demo Night");
    EXPECT_EQ(model.selection(), "e01-open");

    // A second call finds nothing to do: busy stays false and the demo stays loaded, so launch
    // arguments take effect once per model.
    model.loadLaunchArguments(
        {"velmora", "--open-show", QString::fromStdString(other.worksheetPath().string())});
    EXPECT_FALSE(model.busy());
    EXPECT_EQ(model.show()->project.title, "Velmora Demo Night");
}

// An --open-show with no path after it loads nothing and reports no error, yet still uses up the
// launch arguments: a later call with a valid path is ignored as well.
TEST_F(WindowModel, OpenShowAsTheLastArgumentDoesNothingAndIsNotLookedAtAgain) {
    TwoSongShow other;
    model.loadLaunchArguments({"velmora", "--lang", "--open-show"});
    EXPECT_FALSE(model.busy());
    EXPECT_FALSE(model.show());
    EXPECT_FALSE(model.error());

    model.loadLaunchArguments(
        {"velmora", "--open-show", QString::fromStdString(other.worksheetPath().string())});
    EXPECT_FALSE(model.busy());
    EXPECT_FALSE(model.show());
}

// Loading

TEST_F(WindowModel, DemoLoadSelectsTheFirstEntryAndClearsEarlierResults) {
    // The first show gets an export and a handoff, so the demo load afterwards must be seen to
    // clear both along with the note and the error.
    TwoSongShow first;
    loadAndWait(first.worksheetPath());
    markExported();
    ASSERT_TRUE(model.handoff());

    loadAndWait(demoWorksheet());
    ASSERT_TRUE(model.show());
    EXPECT_EQ(order(), (std::vector<std::string>{"e01-open", "e02", "e03-close"}));
    EXPECT_EQ(model.selection(), "e01-open");
    EXPECT_FALSE(model.exported());
    EXPECT_FALSE(model.handoff());
    EXPECT_FALSE(model.handoffNote());
    EXPECT_FALSE(model.error());
}

// loadDemo fails at once (not busy) with the missing-demo message, and the show loaded earlier
// stays.
TEST_F(WindowModel, DemoButtonsReportAMissingDemoAndChangeNothingElse) {
    // The test program is not inside an application bundle, so there is no demonstration to find.
    TwoSongShow first;
    loadAndWait(first.worksheetPath());
    model.loadDemo(false);
    EXPECT_FALSE(model.busy());
    EXPECT_EQ(model.error(), "The demo worksheet inside the app is missing.");
    EXPECT_EQ(model.show()->project.title, "Test Show");
}

// The name becomes the test's suffix; prepare damages the given fixture and returns the path to
// load.
struct BadWorksheet {
    const char* name;
    std::function<fs::path(ShowFixture&)> prepare;
};

class FailedLoad : public WindowModel, public ::testing::WithParamInterface<BadWorksheet> {};

// A good show is loaded and e2 selected before the bad load; the kept source is compared with the
// canonical path, because the model stores the worksheet path in canonical form.
TEST_P(FailedLoad, KeepsThePreviousShowAndSelectionAndSetsTheError) {
    TwoSongShow first;
    loadAndWait(first.worksheetPath());
    model.select("e2");
    ShowFixture broken;
    const auto url = GetParam().prepare(broken);

    loadAndWait(url);
    ASSERT_TRUE(model.error());
    EXPECT_FALSE(model.error()->empty());
    ASSERT_TRUE(model.show());
    EXPECT_EQ(model.show()->source, fs::canonical(first.worksheetPath()));
    EXPECT_EQ(model.selection(), "e2");
}

INSTANTIATE_TEST_SUITE_P(
    Worksheets, FailedLoad,
    ::testing::Values(BadWorksheet{"Missing", [](ShowFixture& show) { return show.path("nothing.json"); }},
                      BadWorksheet{"NotJSON",
                                   [](ShowFixture& show) {
                                       // The object is never closed, so the text is not valid
                                       // JSON.
                                       writeFile(show.worksheetPath(), "{\"schema\": 1,");
                                       return show.worksheetPath();
                                   }},
                      BadWorksheet{"EmptySetlist",
                                   [](ShowFixture& show) {
                                       // An empty setlist leaves nothing to select, and the load
                                       // must count as failed.
                                       show.worksheet["setlist"] = nlohmann::json::array();
                                       show.save();
                                       return show.worksheetPath();
                                   }}),
    [](const auto& info) { return info.param.name; });

// Moving and revisions

struct MoveCase {
    // The entry to select before asking canMove.
    const char* entry;
    // Whether a step of -1 (up) and of +1 (down) is expected to be allowed.
    bool up, down;
};

class MoveAvailability : public WindowModel, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveAvailability, FollowsThePositionOfTheSelectedEntry) {
    loadAndWait(demoWorksheet());
    model.select(std::string(GetParam().entry));
    EXPECT_EQ(model.canMove(-1), GetParam().up);
    EXPECT_EQ(model.canMove(1), GetParam().down);
    // A step of two is only possible from the first of the three demo entries: index 0 + 2 = 2 is
    // in range, while from e02, 1 + 2 = 3 is not, so canMove checks that the target index is in
    // range.
    EXPECT_FALSE(model.canMove(2) && std::string(GetParam().entry) != "e01-open");
}

// An unknown selection can move neither way.
INSTANTIATE_TEST_SUITE_P(Demo, MoveAvailability,
                         ::testing::Values(MoveCase{"e01-open", false, true}, MoveCase{"e02", true, true},
                                           MoveCase{"e03-close", true, false},
                                           MoveCase{"no-such-entry", false, false}));

// The export is made first so the test can see a move clear it.
TEST_F(WindowModel, MoveSwapsWithTheNeighbourKeepsTheSelectionAndClearsTheExport) {
    loadAndWait(demoWorksheet());
    markExported();
    model.select(std::string("e02"));
    model.move(-1);
    EXPECT_EQ(order(), (std::vector<std::string>{"e02", "e01-open", "e03-close"}));
    EXPECT_EQ(model.selection(), "e02");
    EXPECT_FALSE(model.exported());

    // At index 0 a move up is ignored and the order stays as it was.
    model.move(-1);  // now first: nothing moves
    EXPECT_EQ(order(), (std::vector<std::string>{"e02", "e01-open", "e03-close"}));
    model.select(std::string("e01-open"));
    // Trace: e01-open sits at index 1 of e02,e01-open,e03-close; the first move(1) takes it to the
    // end, and the second finds no neighbour below and changes nothing.
    model.move(1);
    model.move(1);
    EXPECT_EQ(order(), (std::vector<std::string>{"e02", "e03-close", "e01-open"}));
}

// The failed load leaves the demo loaded with an error, and any edit such as a move clears that
// error.
TEST_F(WindowModel, MoveClearsAnEarlierError) {
    loadAndWait(demoWorksheet());
    loadAndWait("/nonexistent/show.json");
    ASSERT_TRUE(model.error());
    model.move(1);
    EXPECT_FALSE(model.error());
}

// e02 is selected before the export, so setlist[1] below is e02 and its scan switches to the
// "live" revision right away, without waiting.
TEST_F(WindowModel, RevisionSwitchShowsThatRevisionsScanAndClearsTheExport) {
    loadAndWait(demoWorksheet());
    model.select(std::string("e02"));
    markExported();
    model.updateRevision("e02", "live");
    EXPECT_EQ(model.show()->project.setlist[1].revision, "live");
    ASSERT_TRUE(model.selectedScan());
    EXPECT_EQ(selectedRevision().id, "live");
    EXPECT_FALSE(model.exported());

    // An unknown entry id changes nothing: the export survives and e02 keeps "live".
    markExported();
    model.updateRevision("no-such-entry", "album");
    EXPECT_TRUE(model.exported());
    EXPECT_EQ(model.show()->project.setlist[1].revision, "live");
}

// Stem placement edit

TEST_F(WindowModel, BeginEditStartsFromTheWorksheetsOverride) {
    // The demo's lead vocal override holds 120000 frames and no role, so the edit fields start as
    // "120000" and empty.
    loadAndWait(demoWorksheet());
    const auto& stem = scannedStem("04 Lead Vocal.wav");
    model.beginEdit(stem);
    EXPECT_EQ(model.editing()->sourceName, "04 Lead Vocal.wav");
    EXPECT_EQ(model.offset(), "120000");
    EXPECT_EQ(model.role(), "");

    model.cancelEdit();
    EXPECT_FALSE(model.editing());
}

// Only the role is set; apply ends editing at once while the new inspection runs in the
// background, and the stored override gets the role and no frames.
TEST_F(WindowModel, ApplyWithARoleOnlyStoresNoFramesAndReinspects) {
    TwoSongShow show;
    loadAndWait(show.worksheetPath());
    markExported();
    ASSERT_EQ(scannedStem("bass.wav").role, "bass");
    model.beginEdit(scannedStem("bass.wav"));
    model.setRole("keys");
    model.apply();
    EXPECT_FALSE(model.editing());
    ASSERT_TRUE(waitUntilIdle(model));

    const auto& stems = selectedRevision().stems;
    ASSERT_TRUE(stems);
    ASSERT_EQ(stems->count("bass.wav"), 1u);
    EXPECT_EQ(stems->at("bass.wav").role, "keys");
    EXPECT_FALSE(stems->at("bass.wav").frames);
    EXPECT_EQ(scannedStem("bass.wav").role, "keys");  // the scan was replaced by a new inspection
    EXPECT_FALSE(model.exported());
    EXPECT_FALSE(model.error());
    // Only the edited entry's revision changed.
    EXPECT_FALSE(model.show()->project.songs[1].revisions[0].stems);
}

// Both stems start with overrides; clearing both fields on bass removes its whole entry, keeps
// drums, and the new scan falls back to the role "bass".
TEST_F(WindowModel, ApplyWithBothFieldsEmptyRemovesTheOverride) {
    TwoSongShow show;
    show.revision()["stems"] = {{"bass.wav", {{"role", "keys"}, {"frames", 0}}},
                                {"drums.wav", {{"frames", 0}}}};
    show.save();
    loadAndWait(show.worksheetPath());
    ASSERT_EQ(scannedStem("bass.wav").role, "keys");
    model.beginEdit(scannedStem("bass.wav"));
    EXPECT_EQ(model.role(), "keys");
    // A stored zero shows as "0", not as empty, so an explicit zero offset stays different from no
    // offset.
    EXPECT_EQ(model.offset(), "0");
    model.setRole("");
    model.setOffset("");
    model.apply();
    ASSERT_TRUE(waitUntilIdle(model));

    const auto& stems = selectedRevision().stems;
    ASSERT_TRUE(stems);
    EXPECT_EQ(stems->count("bass.wav"), 0u);
    EXPECT_EQ(stems->count("drums.wav"), 1u);
    EXPECT_EQ(scannedStem("bass.wav").role, "bass");
}

// "+5" is stored as 5 frames, and the untouched role field stores no role.
TEST_F(WindowModel, ApplyStoresTheParsedOffset) {
    TwoSongShow show;
    loadAndWait(show.worksheetPath());
    model.beginEdit(scannedStem("drums.wav"));
    model.setOffset("+5");
    model.apply();
    ASSERT_TRUE(waitUntilIdle(model));
    const auto& placement = selectedRevision().stems->at("drums.wav");
    EXPECT_FALSE(placement.role);
    EXPECT_EQ(placement.frames, 5);
}

// An offset that does not parse stops apply before any work starts: the edit stays open and
// nothing is stored.
TEST_F(WindowModel, ApplyWithAnInvalidOffsetChangesNothing) {
    TwoSongShow show;
    loadAndWait(show.worksheetPath());
    model.beginEdit(scannedStem("drums.wav"));
    model.setOffset("12a");
    model.apply();
    EXPECT_FALSE(model.busy());
    EXPECT_TRUE(model.editing());
    EXPECT_FALSE(selectedRevision().stems);
}

// The song folder is swapped for a symbolic link after loading; apply then fails without starting
// an inspection, closes the edit, sets the error and writes no override.
TEST_F(WindowModel, ApplyWhenTheSongFolderBecameALinkKeepsTheShowAndReports) {
    TwoSongShow show;
    loadAndWait(show.worksheetPath());
    fs::rename(show.path("songs/a"), show.path("songs/real-a"));
    fs::create_directory_symlink("real-a", show.path("songs/a"));
    model.beginEdit(scannedStem("bass.wav"));
    model.setRole("keys");
    model.apply();
    EXPECT_FALSE(model.busy());
    EXPECT_FALSE(model.editing());
    ASSERT_TRUE(model.error());
    EXPECT_FALSE(selectedRevision().stems);
}

struct OffsetCase {
    const char* text;
    bool valid;
};

class OffsetText : public WindowModel, public ::testing::WithParamInterface<OffsetCase> {};

// The upper bound is 60 minutes at 48 kHz: 60 × 60 × 48000 = 172800000 frames. The table accepts
// empty, leading zeros, "+5" and "-0", and rejects spaces, "-1", a lone sign, exponents,
// overflowing digits and the full-width digit.
TEST_P(OffsetText, IsValidOnlyAsADecimalIntegerWithinSixtyMinutes) {
    TwoSongShow show;  // 48 kHz: 0 … 172800000
    loadAndWait(show.worksheetPath());
    model.beginEdit(scannedStem("drums.wav"));
    model.setOffset(GetParam().text);
    EXPECT_EQ(model.offsetIsValid(), GetParam().valid) << '"' << GetParam().text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Table, OffsetText,
    ::testing::Values(OffsetCase{"", true}, OffsetCase{"0", true}, OffsetCase{"+5", true},
                      OffsetCase{"172800000", true}, OffsetCase{"0000012", true}, OffsetCase{"12a", false},
                      OffsetCase{" 5", false}, OffsetCase{"5 ", false}, OffsetCase{"-1", false},
                      OffsetCase{"-0", true}, OffsetCase{"+", false}, OffsetCase{"-", false},
                      OffsetCase{"172800001", false}, OffsetCase{"99999999999999999999", false},
                      OffsetCase{"1e3", false}, OffsetCase{"+-5", false}, OffsetCase{"５", false}));

// Saving

TEST_F(WindowModel, SaveIsOfferedOnlyForALoadedWorksheetOutsideTheBundle) {
    // Without a show Save is not offered, nor for either worksheet inside the bundle, the default
    // demo or Tour30.json.
    EXPECT_FALSE(model.canSaveWorksheet());
    TwoSongShow show;
    loadAndWait(show.worksheetPath());
    EXPECT_TRUE(model.canSaveWorksheet());
    loadAndWait(demoWorksheet());
    EXPECT_FALSE(model.canSaveWorksheet());
    loadAndWait(demoWorksheet("Tour30.json"));
    EXPECT_FALSE(model.canSaveWorksheet());
}

// Save As opens a file (not folder) panel in the worksheet's folder proposing "Show - Draft.json";
// the original stays unchanged and the copy holds the moved order.
TEST_F(WindowModel, SaveWritesTheEditedWorksheetBesideTheOriginal) {
    TwoSongShow show;
    const auto original = readFile(show.worksheetPath());
    loadAndWait(show.worksheetPath());
    model.select(std::string("e2"));
    model.move(-1);
    services.saveAnswers.push_back(show.path("Show - Draft.json"));
    model.saveWorksheetAs();

    ASSERT_EQ(services.saves.size(), 1u);
    // The panel's start folder is in canonical form.
    EXPECT_EQ(services.saves[0].startFolder, fs::canonical(show.root()));
    EXPECT_EQ(services.saves[0].proposedName, "Show - Draft.json");
    EXPECT_FALSE(services.saves[0].folders);
    EXPECT_FALSE(model.error());
    EXPECT_EQ(readFile(show.worksheetPath()), original);
    const auto saved = Velmora::read(show.path("Show - Draft.json"));
    ASSERT_EQ(saved.project.setlist.size(), 2u);
    EXPECT_EQ(saved.project.setlist[0].id, "e2");
    // The window goes on with the file it wrote: the title names it, and Save replaces it.
    EXPECT_EQ(model.show()->source.filename(), "Show - Draft.json");
    EXPECT_EQ(fs::canonical(model.show()->source.parent_path()), fs::canonical(show.root()));
}

// A folder reached through a link that resolves to the show's folder counts as the same folder, so
// the copy is written there.
TEST_F(WindowModel, SaveThroughALinkToTheSameFolderIsTheSameFolder) {
    TwoSongShow show;
    TempDir elsewhere;
    fs::create_directory_symlink(show.root(), elsewhere / "link");
    loadAndWait(show.worksheetPath());
    services.saveAnswers.push_back(elsewhere / "link" / "Copy.json");
    model.saveWorksheetAs();
    EXPECT_FALSE(model.error());
    EXPECT_TRUE(fs::exists(show.path("Copy.json")));
}

struct LanguageCase {
    const char* language;
    const char* message;
};

class SaveElsewhere : public WindowModel, public ::testing::WithParamInterface<LanguageCase> {};

// The language is set before the load; a copy aimed at another folder is refused in that language
// and nothing is written.
TEST_P(SaveElsewhere, FailsWithTheSameFolderMessageAndWritesNothing) {
    model.setLanguage(GetParam().language);
    TwoSongShow show;
    TempDir elsewhere;
    loadAndWait(show.worksheetPath());
    services.saveAnswers.push_back(elsewhere / "Show - Draft.json");
    model.saveWorksheetAs();
    EXPECT_EQ(model.error(), GetParam().message);
    EXPECT_FALSE(fs::exists(elsewhere / "Show - Draft.json"));
}

INSTANTIATE_TEST_SUITE_P(
    Languages, SaveElsewhere,
    ::testing::Values(LanguageCase{"en",
                                   "Save it in the same folder so the relative media paths still work."},
                      LanguageCase{"zh", "請在同一個資料夾另存，讓素材的相對路徑有效。"}));

// Save As never overwrites: a taken name fails with a message naming the file, and the file keeps
// its content.
TEST_F(WindowModel, SaveUnderAnExistingNameFailsAndLeavesTheFileUntouched) {
    TwoSongShow show;
    writeFile(show.path("Taken.json"), "keep me");
    loadAndWait(show.worksheetPath());
    services.saveAnswers.push_back(show.path("Taken.json"));
    model.saveWorksheetAs();
    ASSERT_TRUE(model.error());
    EXPECT_NE(model.error()->find("Taken.json"), std::string::npos) << *model.error();
    EXPECT_EQ(readFile(show.path("Taken.json")), "keep me");

    // The original worksheet itself is an existing name too.
    const auto original = readFile(show.worksheetPath());
    // Choosing the loaded worksheet itself in Save As is also refused, leaving it unchanged.
    services.saveAnswers.push_back(show.worksheetPath());
    model.saveWorksheetAs();
    EXPECT_TRUE(model.error());
    EXPECT_EQ(readFile(show.worksheetPath()), original);
}

TEST_F(WindowModel, ASuccessfulSaveClearsAnEarlierError) {
    TwoSongShow show;
    TempDir elsewhere;
    loadAndWait(show.worksheetPath());
    // Answers are used in order: the first, in another folder, fails; the second, in the show's
    // folder, succeeds and clears the error.
    services.saveAnswers = {elsewhere / "x.json", show.path("x.json")};
    model.saveWorksheetAs();
    ASSERT_TRUE(model.error());
    model.saveWorksheetAs();
    EXPECT_FALSE(model.error());
}

// Export and DAW import

TEST_F(WindowModel, ExportOfAnUnschedulableShowReportsWithoutAPanel) {
    // A bare fixture has no stems, so scheduling throws; its message is captured to compare with
    // what the model reports.
    ShowFixture show;  // no stems: the revision has problems
    show.save();
    loadAndWait(show.worksheetPath());
    ASSERT_TRUE(model.show());
    std::string expected;
    try {
        Velmora::schedule(*model.show());
    } catch (const std::exception& failure) {
        expected = failure.what();
    }
    ASSERT_FALSE(expected.empty());

    // Export then reports the scheduler's words and goes no further: no panel, no background work,
    // no import.
    model.exportAndImportShow();
    EXPECT_EQ(model.error(), expected);
    EXPECT_TRUE(services.saves.empty());
    EXPECT_FALSE(model.busy());
    EXPECT_TRUE(services.imports.empty());
}

// No answers are queued, so both panels are cancelled. A saved worksheet starts the package panel
// in the parent of its folder, while the demo starts in services.documents.
TEST_F(WindowModel, ExportPanelStartsBesideTheWorksheetFolderOrInDocumentsForTheDemo) {
    TwoSongShow show;
    loadAndWait(show.worksheetPath());
    model.chooseExport();
    loadAndWait(demoWorksheet());
    model.chooseExport();
    ASSERT_EQ(services.saves.size(), 2u);
    EXPECT_EQ(services.saves[0].startFolder, fs::canonical(show.root()).parent_path());
    EXPECT_EQ(services.saves[0].proposedName, "ORAVI Show Package");
    EXPECT_TRUE(services.saves[0].folders);
    EXPECT_EQ(services.saves[1].startFolder, services.documents);
    EXPECT_FALSE(model.busy());  // cancelled: nothing started
}

class ExportAndImport : public WindowModel, public ::testing::WithParamInterface<const char*> {};

// With or without a trailing slash, the DAW folder is "Tour - DAW" beside the package and the
// document opened is its Show.qloom, while exported keeps the path exactly as it was chosen.
TEST_P(ExportAndImport, NamesTheDAWFolderAfterThePackageAndOpensTheDocument) {
    TwoSongShow show;
    TempDir out;
    loadAndWait(show.worksheetPath());
    services.saveAnswers.push_back(out.path() / GetParam());
    model.exportAndImportShow();
    ASSERT_TRUE(waitUntilIdle(model));

    EXPECT_FALSE(model.error()) << *model.error();
    EXPECT_EQ(model.exported(), out.path() / GetParam());
    EXPECT_TRUE(fs::exists(out / "Tour" / "show.json"));
    ASSERT_EQ(services.imports.size(), 1u);
    EXPECT_EQ(services.imports[0].destination, out / "Tour - DAW");
    // No song in the import request means the whole show.
    EXPECT_FALSE(services.imports[0].song);
    EXPECT_EQ(services.documentsOpened, (std::vector<fs::path>{out / "Tour - DAW" / "Show.qloom"}));
}

INSTANTIATE_TEST_SUITE_P(Packages, ExportAndImport, ::testing::Values("Tour", "Tour/"), [](const auto& info) {
    return std::string(info.index ? "TrailingSlash" : "Plain");
});

// Editing the selected song exports the package and imports only e2, into "Pkg - DAW".
TEST_F(WindowModel, EditTheSelectedSongImportsThatEntryOnly) {
    TwoSongShow show;
    TempDir out;
    loadAndWait(show.worksheetPath());
    model.select(std::string("e2"));
    services.saveAnswers.push_back(out / "Pkg");
    model.exportAndEditSelectedSong();
    ASSERT_TRUE(waitUntilIdle(model));
    ASSERT_EQ(services.imports.size(), 1u);
    EXPECT_EQ(services.imports[0].song, "e2");
    EXPECT_EQ(services.imports[0].destination, out / "Pkg - DAW");
}

// The cancelled panel drops the pending import, so the later plain export writes the package but
// imports and opens nothing.
TEST_F(WindowModel, TheImportChoiceIsUsedOnceEvenWhenThePanelIsCancelled) {
    TwoSongShow show;
    TempDir out;
    loadAndWait(show.worksheetPath());
    model.exportAndImportShow();  // cancelled
    services.saveAnswers.push_back(out / "Plain");
    model.chooseExport();
    ASSERT_TRUE(waitUntilIdle(model));
    EXPECT_EQ(model.exported(), out / "Plain");
    EXPECT_TRUE(services.imports.empty());
    EXPECT_TRUE(services.documentsOpened.empty());
}

// The import failure's text becomes the error word for word, the package stays recorded as
// exported, and no document is opened.
TEST_F(WindowModel, AFailedImportKeepsTheExportedPackage) {
    TwoSongShow show;
    TempDir out;
    loadAndWait(show.worksheetPath());
    services.importFailure = "The DAW utility did not answer.";
    services.saveAnswers.push_back(out / "Tour");
    model.exportAndImportShow();
    ASSERT_TRUE(waitUntilIdle(model));
    EXPECT_EQ(model.error(), "The DAW utility did not answer.");
    EXPECT_EQ(model.exported(), out / "Tour");
    EXPECT_TRUE(services.documentsOpened.empty());
}

// A failure to open the document is reported as it is, and the exported package stays recorded.
TEST_F(WindowModel, AFailedDocumentOpeningKeepsTheExportedPackage) {
    TwoSongShow show;
    TempDir out;
    loadAndWait(show.worksheetPath());
    services.openDocumentFailure = "No editor.";
    services.saveAnswers.push_back(out / "Tour");
    model.exportAndImportShow();
    ASSERT_TRUE(waitUntilIdle(model));
    EXPECT_EQ(model.error(), "No editor.");
    EXPECT_EQ(model.exported(), out / "Tour");
}

// An existing folder, even an empty one, is refused as the package target: no package is set,
// nothing is imported, and the folder stays empty.
TEST_F(WindowModel, ExportIntoAnExistingFolderFailsAndSetsNoPackage) {
    TwoSongShow show;
    TempDir out;
    fs::create_directory(out / "Taken");
    loadAndWait(show.worksheetPath());
    services.saveAnswers.push_back(out / "Taken");
    model.exportAndImportShow();
    ASSERT_TRUE(waitUntilIdle(model));
    EXPECT_TRUE(model.error());
    EXPECT_FALSE(model.exported());
    EXPECT_TRUE(services.imports.empty());
    EXPECT_TRUE(fs::is_empty(out / "Taken"));
}

// Handoff and the footer actions

TEST_F(WindowModel, HandoffSetsTheFolderTheNoteAndThePackage) {
    // The scripted handoff reports the folder, a count and a note, and its package path becomes
    // the model's exported package.
    TwoSongShow show;
    loadAndWait(show.worksheetPath());
    services.handoffResult = {"/out/Handoff", 2, "AAF needs the other tool."};
    services.handoffPackage = "/out/Handoff/package";
    const auto target = HandoffBridge::allTargets().back();
    services.saveAnswers.push_back(fs::path("/out/Handoff"));
    model.chooseHandoff(target);
    EXPECT_TRUE(model.busy());
    ASSERT_TRUE(waitUntilIdle(model));

    EXPECT_EQ(model.handoff(), fs::path("/out/Handoff"));
    EXPECT_EQ(model.handoffNote(), "AAF needs the other tool.");
    EXPECT_EQ(model.exported(), fs::path("/out/Handoff/package"));
    EXPECT_FALSE(model.error());
    ASSERT_EQ(services.handoffs.size(), 1u);
    EXPECT_EQ(services.handoffs[0].target, target);
    // A plain handoff passes neither a baseline nor an entry.
    EXPECT_FALSE(services.handoffs[0].baseline);
    EXPECT_FALSE(services.handoffs[0].entry);
    EXPECT_EQ(services.saves[0].proposedName, "DAW Show Handoff");
    EXPECT_EQ(services.saves[0].message, QString::fromStdString("Create a new handoff folder for " +
                                                                HandoffBridge::label(target) + "."));

    // Each reveal shows its own path, in call order.
    model.revealHandoff();
    model.revealPackage();
    EXPECT_EQ(services.revealed, (std::vector<fs::path>{"/out/Handoff", "/out/Handoff/package"}));
}

// The song update first asks for the earlier package through a folder panel, then for the new
// folder, and passes that package and the selected e2 to the handoff; no note is set.
TEST_F(WindowModel, SongUpdateHandoffPassesTheBaselineAndTheSelectedEntry) {
    TwoSongShow show;
    loadAndWait(show.worksheetPath());
    model.select(std::string("e2"));
    services.openAnswers.push_back(fs::path("/earlier/package"));
    services.saveAnswers.push_back(fs::path("/out/Update"));
    model.chooseHandoffBaseline(HandoffBridge::allTargets().front());
    ASSERT_TRUE(waitUntilIdle(model));
    ASSERT_EQ(services.opens.size(), 1u);
    EXPECT_TRUE(services.opens[0].folders);
    EXPECT_EQ(services.saves[0].proposedName, "DAW Song Update");
    ASSERT_EQ(services.handoffs.size(), 1u);
    EXPECT_EQ(services.handoffs[0].baseline, fs::path("/earlier/package"));
    EXPECT_EQ(services.handoffs[0].entry, "e2");
    EXPECT_FALSE(model.handoffNote());
}

// A failed handoff sets only the error; handoff and exported stay unset.
TEST_F(WindowModel, AFailedHandoffOnlySetsTheError) {
    TwoSongShow show;
    loadAndWait(show.worksheetPath());
    services.handoffFailure = "Corvane: no such target";
    services.saveAnswers.push_back(fs::path("/out/Handoff"));
    model.chooseHandoff(HandoffBridge::allTargets().front());
    ASSERT_TRUE(waitUntilIdle(model));
    EXPECT_EQ(model.error(), "Corvane: no such target");
    EXPECT_FALSE(model.handoff());
    EXPECT_FALSE(model.exported());
}

// Before any package exists, openPlayer opens nothing; afterwards it opens the package from
// markExported, and the player's failure text becomes the error.
TEST_F(WindowModel, OpenPlayerUsesThePackageAndReportsAFailure) {
    TwoSongShow show;
    loadAndWait(show.worksheetPath());
    model.openPlayer();
    EXPECT_TRUE(services.playbacksOpened.empty());
    markExported();
    services.openPlaybackFailure = "No player beside the app.";
    model.openPlayer();
    EXPECT_EQ(services.playbacksOpened, (std::vector<fs::path>{services.handoffPackage}));
    EXPECT_EQ(model.error(), "No player beside the app.");
}

}  // namespace
}  // namespace oravi::test
