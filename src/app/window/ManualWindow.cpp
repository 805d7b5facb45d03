/*
 * Builds the manual dialog: a search field over a text browser filled once with the HTML of the
 * built-in roff source, a note when the interface is not English, and a Close button. Enter in the
 * field and the find-next and find-previous shortcuts all go through find, which searches from the
 * cursor and wraps once.
 */
#include "app/window/ManualWindow.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "app/window/ManualPage.h"
#include "app/window/WindowWidgets.h"
#include "base/Messages.h"

namespace oravi {

using namespace WindowWidgets;

ManualWindow::ManualWindow(QWidget* parent) : QDialog(parent) {
    setWindowTitle(ui("Velmora使用手冊", "Velmora Manual"));
    resize(760, 640);
    auto* column = new QVBoxLayout(this);
    auto* searchRow = new QHBoxLayout;
    search_ = new QLineEdit(this);
    search_->setPlaceholderText(ui("在手冊中尋找", "Find in the manual"));
    search_->setClearButtonEnabled(true);
    searchRow->addWidget(search_, 1);
    column->addLayout(searchRow);
    browser_ = new QTextBrowser(this);
    browser_->setOpenExternalLinks(false);
    browser_->setHtml(manualHTML(manualSource()));
    column->addWidget(browser_, 1);
    if (!ShowLanguage::english())
        column->addWidget(label(ui("手冊目前只有英文版。", "The manual is in English."), this, true));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(ui("關閉", "Close"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    column->addWidget(buttons);
    connect(search_, &QLineEdit::returnPressed, this, [this] { find(false); });
    new QShortcut(QKeySequence::Find, this, [this] {
        search_->setFocus();
        search_->selectAll();
    });
    new QShortcut(QKeySequence::FindNext, this, [this] { find(false); });
    new QShortcut(QKeySequence::FindPrevious, this, [this] { find(true); });
    // Focus starts in the text so the keyboard scrolls the page; the Find shortcut moves it to the
    // field.
    browser_->setFocus();
}

void ManualWindow::find(bool backwards) {
    const auto text = search_->text();
    if (text.isEmpty()) return;
    const auto flags = backwards ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    // A hit moves the browser's cursor and selection onto it, so the next call continues from
    // there.
    if (browser_->find(text, flags)) return;
    // From the other end once more, as a search box does.
    auto cursor = browser_->textCursor();
    // After a miss the cursor goes to the start, or the end when going backwards, and the search
    // runs once more; a second miss leaves the cursor at that end.
    cursor.movePosition(backwards ? QTextCursor::End : QTextCursor::Start);
    browser_->setTextCursor(cursor);
    browser_->find(text, flags);
}

}  // namespace oravi
