// Edits that are not saved yet: what marks them, and the save, discard or stay question before the
// worksheet is replaced or the window closes.
#include <gtest/gtest.h>

#include "FakeServices.h"
#include "ModelFixture.h"
#include "TwoSongShows.h"
#include "app/window/ShowWindowModel.h"
#include "io/WriteCalls.h"
#include "support/ShowFixture.h"

namespace oravi::test {
namespace {

namespace fs = std::filesystem;

class Unsaved : public ModelFixture {
protected:
    // The worksheet on disk that the tests edit; the save test reads this file back to check what
    // was written to it.
    EditableShow show;

    // Every test starts from this worksheet as loaded from its file; the first test checks that
    // nothing is marked unsaved at that point.
    void SetUp() override { loadShow(show.worksheetPath()); }
};

// One parameter of UnsavedEdit: name becomes the test's suffix through the lambda given to
// INSTANTIATE_TEST_SUITE_P, and make applies one kind of change to the model.
struct Edit {
    const char* name;
    std::function<void(ShowWindowModel&)> make;
};

class UnsavedEdit : public Unsaved, public ::testing::WithParamInterface<Edit> {};

// The test waits for the model to go idle before checking, so any work the edit starts has ended
// before the marker is read.
TEST_P(UnsavedEdit, MarksTheShowAsChanged) {
    EXPECT_FALSE(model.unsaved());
    GetParam().make(model);
    ASSERT_TRUE(waitUntilIdle(model));
    EXPECT_TRUE(model.unsaved());
}

// Each of the three edits must set the marker: moving the selected first song down one place,
// picking revision v2 for entry e1, and applying an offset of "100" to the first stem of the
// selected scan.
INSTANTIATE_TEST_SUITE_P(Edits, UnsavedEdit,
                         ::testing::Values(Edit{"Move", [](ShowWindowModel& m) { m.move(1); }},
                                           Edit{"Revision",
                                                [](ShowWindowModel& m) { m.updateRevision("e1", "v2"); }},
                                           Edit{"StemAdjustment",
                                                [](ShowWindowModel& m) {
                                                    // The stem change takes three calls in this order:
                                                    // beginEdit with the stem, setOffset with the text,
                                                    // then apply.
                                                    m.beginEdit(m.selectedScan()->stems.front());
                                                    m.setOffset("100");
                                                    m.apply();
                                                }}),
                         [](const auto& info) { return std::string(info.param.name); });

// Picking v1 again for e1 is not an edit, so the marker stays clear; the check runs without
// waiting for idle.
TEST_F(Unsaved, ChoosingTheRevisionAlreadyShownIsNoChange) {
    model.updateRevision("e1", "v1");
    EXPECT_FALSE(model.unsaved());
}

// With nothing to save, chooseShow goes straight to the open panel: no question is recorded and
// exactly one panel is shown, answered with the same worksheet.
TEST_F(Unsaved, NothingIsAskedWithoutChanges) {
    services.openAnswers.push_back(show.worksheetPath());
    model.chooseShow();
    ASSERT_TRUE(waitUntilIdle(model));
    EXPECT_TRUE(services.questions.empty());
    EXPECT_EQ(services.opens.size(), 1u);
}

TEST_F(Unsaved, StayKeepsTheEditedShowAndOpensNoPanel) {
    model.move(1);
    services.unsavedAnswers = {UnsavedChoice::stay};
    model.chooseShow();
    EXPECT_EQ(services.questions.size(), 1u);
    EXPECT_TRUE(services.lastQuestionCouldSave);
    EXPECT_TRUE(services.questions[0].contains("show.json"));
    EXPECT_TRUE(services.opens.empty());
    EXPECT_FALSE(model.busy());
    EXPECT_EQ(model.show()->project.setlist.front().id, "e2");
    EXPECT_TRUE(model.unsaved());
}

// A dropped worksheet goes through the same question. Discard drops the move, loads the
// demonstration, and the new show starts clean.
TEST_F(Unsaved, DiscardLoadsTheDemoAndClearsTheMarker) {
    model.move(1);
    services.unsavedAnswers = {UnsavedChoice::discard};
    model.openDropped(demoWorksheet());
    ASSERT_TRUE(waitUntilIdle(model));
    EXPECT_EQ(model.show()->project.title, "Velmora Demo Night");
    EXPECT_FALSE(model.unsaved());
}

// Save writes the edited setlist to the worksheet's own path without a save panel, then loads the
// demo from the open answer. The file's first setlist id being e2 shows that the moved order
// reached the disk before the show was replaced.
TEST_F(Unsaved, SaveWritesTheWorksheetInPlaceFirst) {
    model.move(1);
    services.unsavedAnswers = {UnsavedChoice::save};
    services.openAnswers.push_back(demoWorksheet());
    model.chooseShow();
    ASSERT_TRUE(waitUntilIdle(model));
    EXPECT_TRUE(services.saves.empty());  // the worksheet has a file: no panel
    EXPECT_EQ(nlohmann::json::parse(readFile(show.worksheetPath()))["setlist"][0]["id"], "e2");
    EXPECT_EQ(model.show()->project.title, "Velmora Demo Night");
    EXPECT_FALSE(model.unsaved());
}

// ScopedWriteCalls swaps in a rename that fails with ENOSPC for the rest of this test, so the
// in-place save fails. The open panel is then never shown, the model holds an error, and the
// edited show with e2 first stays loaded and unsaved.
TEST_F(Unsaved, AFailedSaveStaysWithTheEditedShow) {
    model.move(1);
    services.unsavedAnswers = {UnsavedChoice::save};
    auto calls = WriteCalls::system();
    // The comma expression sets errno and then returns -1, the failure result a rename call gives.
    calls.renameReplacing = [](const char*, const char*) { return errno = ENOSPC, -1; };
    const ScopedWriteCalls failing(calls);
    model.chooseShow();
    EXPECT_TRUE(services.opens.empty());
    EXPECT_TRUE(model.error());
    EXPECT_TRUE(model.unsaved());
    EXPECT_EQ(model.show()->project.setlist.front().id, "e2");
}

// Save As to "Night 2.json" beside the worksheet clears the marker and sets the footer to "Saved
// to " plus the full path. Moving the song back marks the show unsaved again and also clears the
// footer notice.
TEST_F(Unsaved, SaveAsClearsTheMarkerAndTheFooterSaysWhere) {
    model.move(1);
    const auto saved = show.root() / "Night 2.json";
    services.saveAnswers.push_back(saved);
    model.saveWorksheetAs();
    EXPECT_FALSE(model.unsaved());
    EXPECT_EQ(model.notice(), "Saved to " + saved.string());
    model.move(-1);
    EXPECT_TRUE(model.unsaved());
    EXPECT_FALSE(model.notice());
}

// For a demonstration the close question offers no save (lastQuestionCouldSave is false). Stay
// keeps the window open and no save panel appears.
TEST_F(Unsaved, ADemonstrationCanOnlyBeDiscarded) {
    loadShow(demoWorksheet());
    model.move(1);
    services.unsavedAnswers = {UnsavedChoice::stay};
    EXPECT_FALSE(model.mayClose());
    EXPECT_FALSE(services.lastQuestionCouldSave);
    EXPECT_TRUE(services.saves.empty());
}

// The first mayClose runs before any edit and asks nothing, so both recorded questions come from
// the later calls. The answers are used in order: stay refuses the first close and discard allows
// the second.
TEST_F(Unsaved, ClosingAsksAndStayKeepsTheWindow) {
    EXPECT_TRUE(model.mayClose());
    model.updateRevision("e1", "v2");
    services.unsavedAnswers = {UnsavedChoice::stay, UnsavedChoice::discard};
    EXPECT_FALSE(model.mayClose());
    EXPECT_TRUE(model.mayClose());
    EXPECT_EQ(services.questions.size(), 2u);
}

// Why actions are unavailable, and that they are not while they can be used.
struct Availability {
    // Becomes the test name's suffix.
    const char* name;
    WindowAction action;
    bool demo;                             // the demonstration is loaded instead
    std::optional<std::string> selection;  // selected entry
    std::optional<std::string> reason;     // expected; nothing = available
};

class ActionAvailability : public Unsaved, public ::testing::WithParamInterface<Availability> {};

// Each case loads the demo if asked, selects an entry id or nothing, and compares the reason given
// with the expected text, where nullopt means the action is available.
TEST_P(ActionAvailability, SaysWhyWhenUnavailable) {
    if (GetParam().demo) loadShow(demoWorksheet());
    model.select(GetParam().selection);
    EXPECT_EQ(model.unavailable(GetParam().action), GetParam().reason);
}

// With the two-song worksheet, e1 is first and e2 is last. So moving e1 up and e2 down are
// refused, while moving e1 down is allowed. Editing and updating a song need a selection, export
// does not, and save is refused only for the demonstration.
INSTANTIATE_TEST_SUITE_P(
    Cases, ActionAvailability,
    ::testing::Values(
        Availability{"SaveOwnWorksheet", WindowAction::save, false, "e1", std::nullopt},
        Availability{
            "SaveDemo", WindowAction::save, true, "e01-open",
            "The demonstrations live inside the app and cannot be saved; open a worksheet of your own."},
        Availability{"EditSongWithoutSelection", WindowAction::editSong, false, std::nullopt,
                     "Select a song first."},
        Availability{"UpdateWithoutSelection", WindowAction::handoffUpdate, false, std::nullopt,
                     "Select a song first."},
        Availability{"MoveUpFirst", WindowAction::moveUp, false, "e1", "This is already the first song."},
        Availability{"MoveDownFirst", WindowAction::moveDown, false, "e1", std::nullopt},
        Availability{"MoveDownLast", WindowAction::moveDown, false, "e2", "This is already the last song."},
        Availability{"Export", WindowAction::exportShow, false, std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// A model with no show loaded: export asks for a worksheet first, while loading one is available.
TEST(ActionAvailabilityWithoutShow, AsksForAWorksheetFirst) {
    PrivateSettings settings{"en"};
    FakeServices services;
    ShowWindowModel model{services};
    EXPECT_EQ(model.unavailable(WindowAction::exportShow), "Load a worksheet first.");
    EXPECT_EQ(model.unavailable(WindowAction::loadShow), std::nullopt);
}

// load starts work and busy is checked straight away, before waiting. While that work runs,
// loading, export, handoff, moving and changing the song give the running-work reason, but save
// stays available.
TEST_F(Unsaved, WhileWorkRunsOnlyConflictingActionsAreRefused) {
    model.load(show.worksheetPath());
    ASSERT_TRUE(model.busy());
    const std::string running = "Available when the running work has finished or is cancelled.";
    for (const auto action : {WindowAction::loadShow, WindowAction::exportShow, WindowAction::handoff,
                              WindowAction::moveDown, WindowAction::changeSong})
        EXPECT_EQ(model.unavailable(action), running);
    EXPECT_EQ(model.unavailable(WindowAction::save), std::nullopt);
    // The actions themselves refuse too (a shortcut or a menu may still reach them).
    model.move(1);
    model.chooseExport();
    EXPECT_TRUE(services.saves.empty());
    ASSERT_TRUE(waitUntilIdle(model));
    EXPECT_EQ(model.show()->project.setlist.front().id, "e1");
}

// Panels never start inside the application bundle.
TEST_F(Unsaved, PanelsStartBesideTheWorksheetOrAtHomeForTheDemo) {
    // The two queued nullopt answers cancel the save panels that the handoff calls bring up.
    services.saveAnswers = {std::nullopt, std::nullopt};
    model.chooseShow();
    model.chooseHandoff(HandoffBridge::allTargets().front());
    model.chooseHandoffBaseline(HandoffBridge::allTargets().front());
    // Compared in canonical form. Open panels start in the worksheet's own folder and save panels
    // start in that folder's parent.
    const auto folder = fs::canonical(show.root());
    ASSERT_EQ(services.opens.size(), 2u);
    EXPECT_EQ(services.opens[0].startFolder, folder);
    EXPECT_EQ(services.saves[0].startFolder, folder.parent_path());

    // Panel records keep accumulating, so opens[2] and saves[1] are the panels shown after the
    // demo is loaded. Those start in the fake services' home and documents folders.
    loadShow(demoWorksheet());
    services.saveAnswers = {std::nullopt};
    model.chooseShow();
    model.chooseHandoff(HandoffBridge::allTargets().front());
    EXPECT_EQ(services.opens[2].startFolder, services.home);
    EXPECT_EQ(services.saves[1].startFolder, services.documents);
}

// The export save panel is given a clash text to show when the chosen package name already exists.
TEST_F(Unsaved, TheExportPanelRefusesAnExistingPackageName) {
    model.chooseExport();
    ASSERT_EQ(services.saves.size(), 1u);
    EXPECT_EQ(services.saves[0].clash,
              QString("A show package of that name exists already; choose a new name."));
}

// showManual goes through the services, which count each call.
TEST_F(Unsaved, HelpShowsTheManual) {
    model.showManual();
    EXPECT_EQ(services.manualsShown, 1);
}

}  // namespace
}  // namespace oravi::test
