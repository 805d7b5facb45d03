/*
 * Builds the Edit menu on the menu bar, placed before a given action when one is passed, with
 * undo, redo and move-song actions that call the model. refresh runs once in the constructor and
 * again on every changed signal of the model. It rebuilds every text and enabled state each time,
 * so labels follow the current interface language and the model's undo history.
 */
#include "app/window/EditMenu.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include "app/window/Mnemonics.h"
#include "app/window/ShowWindowModel.h"
#include "app/window/WindowWidgets.h"
#include "base/Messages.h"

namespace oravi {

using namespace WindowWidgets;

// The menu and this object both belong to the bar; the lambdas keep using model_, so the model has
// to outlive the bar.
EditMenu::EditMenu(ShowWindowModel& model, QMenuBar* bar, QAction* before) : QObject(bar), model_(model) {
    menu_ = new QMenu(bar);
    menu_->setToolTipsVisible(true);
    if (before) {
        bar->insertMenu(before, menu_);
    } else {
        bar->addMenu(menu_);
    }
    undo_ = menu_->addAction(QString(), this, [this] { model_.undo(); });
    undo_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    redo_ = menu_->addAction(QString(), this, [this] { model_.redo(); });
    // Both spellings desktops use for Redo.
    redo_->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    menu_->addSeparator();
    // The move actions pass -1 and 1 to move, for up and down.
    moveUp_ = menu_->addAction(QString(), this, [this] { model_.move(-1); });
    moveUp_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Up));
    moveDown_ = menu_->addAction(QString(), this, [this] { model_.move(1); });
    moveDown_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Down));
    connect(&model_, &ShowWindowModel::changed, this, &EditMenu::refresh);
    refresh();
}

void EditMenu::refresh() {
    menu_->setTitle(withMnemonic(ui("編輯", "Edit"), 'E'));
    const auto undoName = model_.undoName();
    // With a name, the label is "復原" plus the name, or "Undo " plus the name with a space; without
    // a name, it shows the plain verb and the action is disabled.
    undo_->setText(withMnemonic(undoName ? q(uiText("復原", "Undo ") + *undoName) : ui("復原", "Undo"), 'U'));
    undo_->setEnabled(undoName.has_value());
    const auto redoName = model_.redoName();
    redo_->setText(withMnemonic(redoName ? q(uiText("重做", "Redo ") + *redoName) : ui("重做", "Redo"), 'R'));
    redo_->setEnabled(redoName.has_value());
    moveUp_->setText(withMnemonic(ui("歌曲上移", "Move Song Up"), 'M'));
    offer(moveUp_, model_.unavailable(WindowAction::moveUp));
    moveDown_->setText(withMnemonic(ui("歌曲下移", "Move Song Down"), 'D'));
    offer(moveDown_, model_.unavailable(WindowAction::moveDown));
}

}  // namespace oravi
