// The Edit menu: Undo and Redo of the show's edits, and moving the selected song with the keyboard
// (Alt+Up, Alt+Down). It follows the model on its own.
#pragma once

#include <QObject>

class QAction;
class QMenu;
class QMenuBar;

namespace oravi {

class ShowWindowModel;

class EditMenu : public QObject {
    Q_OBJECT

public:
    // Puts the menu into `bar` before `before` (the end when null).
    EditMenu(ShowWindowModel& model, QMenuBar* bar, QAction* before);

    void refresh();

private:
    ShowWindowModel& model_;
    QMenu* menu_;
    QAction* undo_;
    QAction* redo_;
    QAction* moveUp_;
    QAction* moveDown_;
};

}  // namespace oravi
