// Undo and redo of every edit of the show: each gives back the worksheet, the scans, the selection
// and the unsaved marker exactly, and the history starts again with every load.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "FakeServices.h"
#include "ModelFixture.h"
#include "TwoSongShows.h"
#include "app/window/ShowWindowModel.h"

namespace oravi::test {
namespace {

namespace fs = std::filesystem;

// Everything an edit may change and an undo must give back.
struct Snapshot {
    // The project and the scans are held as JSON so that two snapshots compare with the defaulted
    // ==; each scan becomes an array of revision, stems and problems.
    nlohmann::json project;
    nlohmann::json scans;
    std::optional<std::string> selection;
    std::vector<std::string> problems;

    // Needs a loaded show, since model.show() is dereferenced.
    explicit Snapshot(const ShowWindowModel& model) : selection(model.selection()) {
        project = model.show()->project;
        for (const auto& [song, list] : model.show()->scans)
            for (const auto& scan : list) scans[song].push_back({scan.revision, scan.stems, scan.problems});
        // Only the problems' texts are kept.
        for (const auto& problem : model.problems()) problems.push_back(problem.text);
    }
    bool operator==(const Snapshot&) const = default;
};

// Every Undo test starts from EditableShow: e1 on song a, with revisions v1 and v2, and e2 on song
// b, starting at timecode 250.
class Undo : public ModelFixture {
protected:
    EditableShow show;

    void SetUp() override { loadShow(show.worksheetPath()); }
};

struct Edit {
    const char* name;
    const char* entry;    // selected before the edit
    const char* english;  // the edit's name in the Undo item
    const char* chinese;
    std::function<void(ShowWindowModel&)> make;
};

class UndoEdit : public Undo, public ::testing::WithParamInterface<Edit> {};

// The edit must change the snapshot, set unsaved and name the undo item. Undo must restore the
// snapshot from before, including the edited entry's selection, clear unsaved because the history
// is back at the load, and offer the same name for redo. Redo restores the snapshot from after.
TEST_P(UndoEdit, UndoAndRedoGiveBackTheShowTheSelectionAndTheMarker) {
    model.select(GetParam().entry);
    const Snapshot before(model);
    GetParam().make(model);
    ASSERT_TRUE(waitUntilIdle(model));
    ASSERT_FALSE(model.error()) << *model.error();
    const Snapshot after(model);
    ASSERT_NE(after, before);
    EXPECT_TRUE(model.unsaved());
    EXPECT_EQ(model.undoName(), GetParam().english);
    EXPECT_FALSE(model.canRedo());

    // The user looks elsewhere; undo goes back to the edited entry.
    model.select(GetParam().entry == std::string("e1") ? "e2" : "e1");
    model.undo();
    EXPECT_EQ(Snapshot(model), before);
    EXPECT_FALSE(model.unsaved()) << "back at the loaded state";
    EXPECT_FALSE(model.canUndo());
    EXPECT_EQ(model.redoName(), GetParam().english);

    model.redo();
    EXPECT_EQ(Snapshot(model), after);
    EXPECT_TRUE(model.unsaved());

    // Switching the language renames the existing history item without a new edit.
    model.setLanguage("zh");
    EXPECT_EQ(model.undoName(), GetParam().chinese);
}

// The last lambda names each instance by Edit::name, so a failure reads as, for example,
// Edits/UndoEdit.UndoAndRedoGiveBackTheShowTheSelectionAndTheMarker/StemAdjustment.
INSTANTIATE_TEST_SUITE_P(Edits, UndoEdit,
                         ::testing::Values(Edit{"Move", "e2", "Move Song", "移動歌曲",
                                                [](ShowWindowModel& m) { m.move(-1); }},
                                           Edit{"Revision", "e1", "Choose Revision", "選擇歌曲版本",
                                                [](ShowWindowModel& m) { m.updateRevision("e1", "v2"); }},
                                           Edit{"StemAdjustment", "e1", "Adjust Stem", "調整分軌",
                                                [](ShowWindowModel& m) {
                                                    // Opens the edit sheet on the first stem of e1's
                                                    // scan, sets its role and an offset of 4800, and
                                                    // applies the sheet as one undo step.
                                                    m.beginEdit(m.selectedScan()->stems.front());
                                                    m.setRole("bass");
                                                    m.setOffset("4800");
                                                    m.apply();
                                                }}),
                         [](const auto& info) { return std::string(info.param.name); });

// Saving moves the clean point to after the move, so undoing leaves it and marks the show unsaved,
// and redoing returns to it.
TEST_F(Undo, UndoingPastTheSavedStateMarksTheShowAgain) {
    model.move(1);
    model.saveWorksheet();
    ASSERT_FALSE(model.error()) << *model.error();
    EXPECT_FALSE(model.unsaved());
    model.undo();
    EXPECT_TRUE(model.unsaved()) << "the file on disk has the move; the window no longer does";
    model.redo();
    EXPECT_FALSE(model.unsaved()) << "back at what was saved";
}

// After the move is undone, the revision change clears redo. Undoing that change leaves e1 first
// with v1 and nothing more to undo.
TEST_F(Undo, ANewEditDropsWhatCouldBeRedone) {
    model.move(1);
    model.undo();
    ASSERT_TRUE(model.canRedo());
    model.updateRevision("e1", "v2");
    EXPECT_FALSE(model.canRedo());
    model.undo();
    EXPECT_EQ(model.show()->project.setlist.front().revision, "v1");
    EXPECT_EQ(model.show()->project.setlist.front().id, "e1") << "the undone move stays undone";
    EXPECT_FALSE(model.canUndo());
}

// v1 is already e1's revision, so nothing changes and no step is recorded; undoName then holds no
// value.
TEST_F(Undo, ChoosingTheShownRevisionLeavesNothingToUndo) {
    model.updateRevision("e1", "v1");
    EXPECT_FALSE(model.canUndo());
    EXPECT_FALSE(model.undoName());
}

// After the discard answer and a reload of the same file, both stacks are empty and the show is
// not marked unsaved.
TEST_F(Undo, LoadingStartsANewHistory) {
    model.move(1);
    services.unsavedAnswers = {UnsavedChoice::discard};
    services.openAnswers.push_back(show.worksheetPath());
    model.chooseShow();
    ASSERT_TRUE(waitUntilIdle(model));
    EXPECT_FALSE(model.canUndo());
    EXPECT_FALSE(model.canRedo());
    EXPECT_FALSE(model.unsaved());
}

// While the edit sheet is open, and while the export job runs, undo is refused and e2 stays first.
// Once the job is cancelled and the model is idle, undo brings e1 back first.
TEST_F(Undo, NothingIsUndoneWhileWorkRunsOrTheEditSheetIsOpen) {
    model.move(1);
    model.beginEdit(model.selectedScan()->stems.front());
    EXPECT_FALSE(model.canUndo());
    model.undo();
    EXPECT_EQ(model.show()->project.setlist.front().id, "e2");
    model.cancelEdit();

    services.duringJob = [](ProgressObserver* progress) { reportUntilStopped(progress); };
    services.saveAnswers.push_back(fs::path("/out/Handoff"));
    model.chooseHandoff(HandoffBridge::allTargets().front());
    ASSERT_TRUE(model.busy());
    model.undo();
    EXPECT_EQ(model.show()->project.setlist.front().id, "e2");
    model.cancel();
    ASSERT_TRUE(waitUntilIdle(model));
    model.undo();
    EXPECT_EQ(model.show()->project.setlist.front().id, "e1");
}

// Undoing after an export clears exported, because the show in the window is no longer the one
// that was exported.
TEST_F(Undo, AnUndoneEditIsNoLongerTheExportedShow) {
    model.move(1);
    services.saveAnswers.push_back(fs::path("/out/Handoff"));
    model.chooseHandoff(HandoffBridge::allTargets().front());
    ASSERT_TRUE(waitUntilIdle(model));
    ASSERT_TRUE(model.exported());
    model.undo();
    EXPECT_FALSE(model.exported());
}

}  // namespace
}  // namespace oravi::test
