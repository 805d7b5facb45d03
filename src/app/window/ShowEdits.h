// The edits of a loaded show that can be undone. Each records what it changed and nothing more, so
// a long history of a large show stays small; undo and redo give back the show and the selection,
// and the stack's clean state (set when the worksheet is loaded or saved) is the unsaved marker.
#pragma once

#include <QUndoCommand>
#include <cstddef>
#include <string>

#include "inspect/LoadedShow.h"

namespace oravi {

class ShowWindowModel;

class ShowEdit : public QUndoCommand {
public:
    // What the edit did, for the Undo and Redo menu items, in the current language.
    virtual std::string name() const = 0;

protected:
    // `entry` is the setlist entry the edit concerns: undo and redo select it again.
    ShowEdit(ShowWindowModel& model, std::string entry);
    LoadedShow& show();
    const std::string& entry() const { return entry_; }
    // After every change of the show: the selection goes to the edited entry, the rest follows.
    void settle();

private:
    ShowWindowModel& model_;
    std::string entry_;
};

// Swaps two setlist entries; its own inverse.
class MoveEntry final : public ShowEdit {
public:
    MoveEntry(ShowWindowModel& model, std::size_t from, std::size_t to);
    std::string name() const override;
    void redo() override;
    void undo() override;

private:
    void swap();
    std::size_t from_, to_;
};

// Points a setlist entry at another revision of its song.
class ChooseRevision final : public ShowEdit {
public:
    ChooseRevision(ShowWindowModel& model, std::string entry, std::string before, std::string after);
    std::string name() const override;
    void redo() override;
    void undo() override;

private:
    void use(const std::string& revision);
    std::string before_, after_;
};

// Replaces one revision of a song and its scan (a stem's placement changed and was re-inspected).
class ReplaceRevision final : public ShowEdit {
public:
    struct State {
        ShowProject::Revision revision;
        RevisionScan scan;
    };
    ReplaceRevision(ShowWindowModel& model, std::string entry, std::string song, std::size_t revisionIndex,
                    std::size_t scanIndex, State before, State after);
    std::string name() const override;
    void redo() override;
    void undo() override;

private:
    void use(const State& state);
    std::string song_;
    std::size_t revisionIndex_, scanIndex_;
    State before_, after_;
};

}  // namespace oravi
