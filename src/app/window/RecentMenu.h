// File › Open Recent: the worksheets opened or saved last, newest first, and Clear Menu.
#pragma once

#include <QObject>

class QAction;
class QMenu;

namespace oravi {

class ShowWindowModel;

class RecentMenu : public QObject {
    Q_OBJECT

public:
    // Puts the submenu into `file` before `before`.
    RecentMenu(ShowWindowModel& model, QMenu* file, QAction* before);

    void refresh();

private:
    // The items are built only as the menu opens: another window may have changed the list, and a
    // menu must not lose its items while one of them is being handled.
    void rebuild();

    ShowWindowModel& model_;
    QMenu* menu_;
};

}  // namespace oravi
