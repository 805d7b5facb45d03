/*
 * Adds Open Recent to the File menu and keeps it current. refresh, run on every model change, sets
 * the title, enables the submenu only when loading is available and the stored list is not empty,
 * and shows the reason as a tooltip. rebuild refills the items each time the submenu opens.
 */
#include "app/window/RecentMenu.h"

#include <QAction>
#include <QMenu>

#include "app/window/Mnemonics.h"
#include "app/window/RecentWorksheets.h"
#include "app/window/ShowWindowModel.h"
#include "app/window/WindowWidgets.h"

namespace oravi {

using namespace WindowWidgets;

RecentMenu::RecentMenu(ShowWindowModel& model, QMenu* file, QAction* before) : QObject(file), model_(model) {
    menu_ = new QMenu(file);
    menu_->setToolTipsVisible(true);
    file->insertMenu(before, menu_);
    connect(menu_, &QMenu::aboutToShow, this, &RecentMenu::rebuild);
    connect(&model_, &ShowWindowModel::changed, this, &RecentMenu::refresh);
    refresh();
}

void RecentMenu::refresh() {
    menu_->setTitle(withMnemonic(ui("最近開啟", "Open Recent"), 'R'));
    const auto unavailable = model_.unavailable(WindowAction::loadShow);
    menu_->setEnabled(!unavailable && !RecentWorksheets::list().empty());
    menu_->menuAction()->setToolTip(unavailable ? q(*unavailable) : QString());
}

void RecentMenu::rebuild() {
    menu_->clear();
    const auto worksheets = RecentWorksheets::list();
    int number = 0;
    for (const auto& worksheet : worksheets) {
        ++number;
        // The file's name first, its folder after: two shows called show.json stay apart.
        auto text = q(worksheet.filename().string() + "  \u2014  " + worksheet.parent_path().string());
        // A path may hold "&", which the menu would read as a marker; doubling shows it as
        // written.
        text.replace("&", "&&");
        // Only the first nine items get the digits 1 to 9 as access keys.
        if (number < 10) text = "&" + QString::number(number) + "  " + text;
        // The lambda captures the path by value, so the action holds its own copy after the list
        // is gone.
        auto* item = menu_->addAction(text, this, [this, worksheet] { model_.openRecent(worksheet); });
        item->setToolTip(q(worksheet.string()));
    }
    menu_->addSeparator();
    auto* clear = menu_->addAction(withMnemonic(ui("清除選單", "Clear Menu"), 'C'), this, [this] {
        RecentWorksheets::clear();
        // refresh re-reads the stored list to set the submenu's enabled state.
        refresh();
    });
    clear->setEnabled(!worksheets.empty());
}

}  // namespace oravi
