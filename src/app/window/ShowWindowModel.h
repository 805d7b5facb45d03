// The main window's state and every action that changes it, apart from any widget. Long operations
// run on the model's own job thread with a copy of the show; their results are applied on the thread
// the model lives on, and `changed` tells the views to draw again. Export, DAW import, handoff and
// level measurement report progress and can be cancelled; the model stops and waits for its job when
// it goes.
#pragma once

#include <QObject>
#include <QString>
#include <QUndoStack>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/window/BackgroundWork.h"
#include "app/window/MeasuredLevels.h"
#include "app/window/WindowServices.h"
#include "daw/ExportThenImport.h"
#include "export/ScheduleCheck.h"
#include "inspect/LoadedShow.h"

namespace oravi {

// The actions a view enables and disables; `unavailable` says why one cannot be used right now.
enum class WindowAction : std::uint8_t {
    loadShow,  // open, demonstrations, drop
    save,
    exportShow,
    importShow,
    editSong,
    handoff,
    handoffUpdate,
    moveUp,
    moveDown,
    changeSong,  // revision picker, stem adjustment
    measureLevels,
};

class ShowEdit;

class ShowWindowModel : public QObject {
    Q_OBJECT

public:
    explicit ShowWindowModel(WindowServices& services, QObject* parent = nullptr);
    // Stops a running job and waits for it: it must not outlive the model and its services.
    ~ShowWindowModel() override;

    // State, read by the views.
    const std::optional<LoadedShow>& show() const { return show_; }
    const std::optional<std::string>& selection() const { return selection_; }
    bool busy() const { return busy_; }
    const std::optional<std::string>& error() const { return error_; }
    const std::optional<std::filesystem::path>& exported() const { return exported_; }
    // An exported package and the live player to open it with.
    bool canOpenPlayer() const { return exported_.has_value() && playerInstalled_; }
    const std::optional<Stem>& editing() const { return editing_; }
    const std::string& role() const { return role_; }
    const std::string& offset() const { return offset_; }
    const std::optional<std::filesystem::path>& handoff() const { return handoff_; }
    const std::optional<std::string>& handoffNote() const { return handoffNote_; }
    // The language in force: "zh" or "en".
    std::string language() const;
    // True while ORAVI_SHOW_LANG decides the language; the window's switch then changes nothing.
    bool languageFromEnvironment() const;
    // Everything that would stop an export, in setlist order: checked whenever the show loads or
    // changes, and again when the language changes.
    const std::vector<ShowProblem>& problems() const { return problems_; }
    // The problems of one setlist entry.
    std::vector<const ShowProblem*> problemsOf(const std::string& entryID) const;
    // The stem a chosen problem concerns, shown marked in the detail until the selection changes.
    const std::optional<std::string>& focusedStem() const { return focusedStem_; }
    // A note about the last finished action that is not a failure (a cancel, where a save went).
    const std::optional<std::string>& notice() const { return notice_; }
    // Moves, revision changes and applied stem edits since the worksheet was loaded or saved.
    // Undoing back to the loaded or saved state clears it again.
    bool unsaved() const { return !edits_.isClean(); }
    // The running job's last progress report, and how long its step has been running.
    const std::optional<ProgressReport>& progress() const { return work_.report(); }
    qint64 progressMilliseconds() const { return work_.stepMilliseconds(); }
    // The measured levels of the scan's stems, in its stem order; nothing until they are measured.
    const RevisionLevels* levels(const RevisionScan& scan) const { return levels_.find(scan); }
    // True while an export, DAW import, handoff or measurement runs that has not been asked to stop.
    bool canCancel() const { return cancellable_ && busy_ && !work_.stopping(); }
    bool cancelling() const { return busy_ && work_.stopping(); }
    // True while the running job is a level measurement (it is stopped, not cancelled).
    bool measuring() const { return busy_ && measuring_; }
    // The level warnings of an entry's measured stems; empty before measuring.
    std::vector<std::string> levelWarningsOf(const ShowProject::SetEntry& entry) const;

    // Why an action cannot be used now, in the current language; nothing when it can.
    std::optional<std::string> unavailable(WindowAction action) const;

    // Actions.
    void loadLaunchArguments(const QStringList& arguments);
    void load(const std::filesystem::path& url);
    void loadDemo(bool tour);
    void chooseShow();
    // A worksheet dropped on the window.
    void openDropped(const std::filesystem::path& url);
    bool canSaveWorksheet() const;
    // Replaces the worksheet's file with the edited show (Save).
    void saveWorksheet();
    // Writes the edited show to a new file in the same folder and goes on with that file (Save As).
    void saveWorksheetAs();
    void chooseExport();
    void exportAndImportShow();
    void exportAndEditSelectedSong();
    void chooseHandoff(HandoffBridge::Target target,
                       const std::optional<std::filesystem::path>& baseline = {},
                       const std::optional<std::string>& entry = {});
    void chooseHandoffBaseline(HandoffBridge::Target target);
    bool canMove(int offset) const;
    void move(int offset);
    void select(const std::optional<std::string>& entryID);
    // Selects the song (and marks the stem) of problems()[index].
    void selectProblem(std::size_t index);
    void updateRevision(const std::string& entry, const std::string& revision);
    // The history of the edits above; an edit made after an undo drops what could be redone.
    bool canUndo() const;
    bool canRedo() const;
    void undo();
    void redo();
    // What Undo and Redo would do, in the current language; nothing when there is nothing to do.
    std::optional<std::string> undoName() const;
    std::optional<std::string> redoName() const;
    // A worksheet from File › Open Recent.
    void openRecent(const std::filesystem::path& url);
    void beginEdit(const Stem& stem);
    void setRole(const std::string& role);
    void setOffset(const std::string& offset);
    bool offsetIsValid() const;
    void apply();
    void cancelEdit();
    void revealPackage();
    void revealHandoff();
    void openPlayer();
    void setLanguage(const std::string& language);
    void showManual();
    // Measures the levels of every stem of the selected entry's revision.
    void measureSelectedLevels();
    // Asks the running export, import, handoff or measurement to stop; it removes what it was writing.
    void cancel();
    // Before the window closes: asks about running work and unsaved changes; false keeps it open.
    // When it answers true, running work has been asked to stop.
    bool mayClose();

    // The selected entry and its scan, when both exist.
    const ShowProject::SetEntry* selectedEntry() const;
    const RevisionScan* selectedScan() const;

signals:
    void changed();
    // Only the running job's progress moved; cheaper to draw than `changed`.
    void progressed();

private:
    // Runs `work` on the job thread and `done` with its outcome back on this object's thread; a
    // failure ends the work with its message, a cancel with `cancelled` as the notice.
    template <class Result>
    void runInBackground(std::function<Result(ProgressObserver*)> work, std::function<void(Result)> done,
                         std::string cancelled = {});
    void fail(const std::string& message);
    void finish(std::exception_ptr failure, const std::string& cancelled);
    void startWork(bool cancellable, bool measuring = false);
    // A new export or handoff begins: the previous one's result is no longer the one shown.
    void forgetResults();
    // The DAW import after an export ended without a project: says why, or that it was cancelled.
    void importEnded(const DAWBridge::ExportedAndImported& outcome);
    void keepExported(const std::filesystem::path& package);
    friend class ShowEdit;
    // After an edit, its undo or its redo changed the show: `entry` is selected, the rest follows.
    void showEdited(const std::string& entry);
    // Makes `edit` (it changes the show as it is pushed) and tells the views.
    void commit(ShowEdit* edit);
    // Finds again what would stop an export; after every change of the show or the language.
    void recheck();
    // Before the loaded worksheet is replaced: save, discard or stay; false means stay.
    bool settleUnsavedChanges();
    bool worksheetInsideBundle() const;
    // Where panels start: never inside the application bundle.
    std::filesystem::path panelFolder(bool besideWorksheetFolder) const;

    WindowServices& services_;
    std::optional<LoadedShow> show_;
    std::optional<std::string> selection_;
    std::optional<std::string> focusedStem_;
    std::vector<ShowProblem> problems_;
    bool busy_ = false;
    std::optional<std::string> error_;
    std::optional<std::filesystem::path> exported_;
    std::optional<Stem> editing_;
    std::string role_;
    std::string offset_;
    bool didLoadLaunchArguments_ = false;
    std::optional<std::filesystem::path> handoff_;
    std::optional<std::string> handoffNote_;
    std::optional<DAWBridge::ImportMode> importMode_;
    std::optional<std::string> notice_;
    bool playerInstalled_ = false;  // looked up when a package is exported
    bool cancellable_ = false;
    bool measuring_ = false;
    MeasuredLevels levels_;
    QUndoStack edits_;
    // Last: destroyed first, so its job has stopped before any other member goes.
    BackgroundWork work_;
};

// The offset text of the edit sheet as a number, when it is a decimal integer (optional sign).
std::optional<std::int64_t> parseOffset(const std::string& text);

}  // namespace oravi
