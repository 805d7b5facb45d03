/*
 * Undoable show edits built on QUndoCommand. Each command holds the window model and the id of the
 * setlist entry it concerns, plus only the values it needs to apply the change both ways. redo()
 * and undo() write a stored value into the model's show and then call settle(), which hands the
 * entry id to the model's showEdited().
 */
#include "app/window/ShowEdits.h"

#include <utility>

#include "app/window/ShowWindowModel.h"
#include "base/Messages.h"

namespace oravi {

ShowEdit::ShowEdit(ShowWindowModel& model, std::string entry) : model_(model), entry_(std::move(entry)) {}

// This dereferences the model's show_ without a check, so a command assumes a show is loaded
// whenever it runs.
LoadedShow& ShowEdit::show() { return *model_.show_; }

void ShowEdit::settle() { model_.showEdited(entry_); }

MoveEntry::MoveEntry(ShowWindowModel& model, std::size_t from, std::size_t to)
    : ShowEdit(model, model.show()->project.setlist.at(from).id), from_(from), to_(to) {}

std::string MoveEntry::name() const { return uiText("移動歌曲", "Move Song"); }

void MoveEntry::swap() {
    auto& setlist = show().project.setlist;
    // Swapping the same two positions again restores the order, so undo and redo are the same
    // step.
    std::swap(setlist.at(from_), setlist.at(to_));
    settle();
}

void MoveEntry::redo() { swap(); }

void MoveEntry::undo() { swap(); }

ChooseRevision::ChooseRevision(ShowWindowModel& model, std::string entry, std::string before,
                               std::string after)
    : ShowEdit(model, std::move(entry)), before_(std::move(before)), after_(std::move(after)) {}

std::string ChooseRevision::name() const { return uiText("選擇歌曲版本", "Choose Revision"); }

void ChooseRevision::use(const std::string& revision) {
    // Only the first entry with a matching id is changed; if none matches, nothing changes but
    // settle() still runs.
    for (auto& item : show().project.setlist)
        if (item.id == entry()) {
            item.revision = revision;
            break;
        }
    settle();
}

void ChooseRevision::redo() { use(after_); }

void ChooseRevision::undo() { use(before_); }

ReplaceRevision::ReplaceRevision(ShowWindowModel& model, std::string entry, std::string song,
                                 std::size_t revisionIndex, std::size_t scanIndex, State before, State after)
    : ShowEdit(model, std::move(entry)),
      song_(std::move(song)),
      revisionIndex_(revisionIndex),
      scanIndex_(scanIndex),
      before_(std::move(before)),
      after_(std::move(after)) {}

std::string ReplaceRevision::name() const { return uiText("調整分軌", "Adjust Stem"); }

void ReplaceRevision::use(const State& state) {
    auto& loaded = show();
    for (auto& song : loaded.project.songs)
        if (song.id == song_) song.revisions.at(revisionIndex_) = state.revision;
    loaded.scans.at(song_).at(scanIndex_) = state.scan;
    settle();
}

void ReplaceRevision::redo() { use(after_); }

void ReplaceRevision::undo() { use(before_); }

}  // namespace oravi
