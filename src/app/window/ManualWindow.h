// The manual in a window of its own beside the main window: the manual page as HTML, searchable
// with Ctrl+F, closed with Escape.
#pragma once

#include <QDialog>

class QLineEdit;
class QTextBrowser;

namespace oravi {

class ManualWindow : public QDialog {
    Q_OBJECT

public:
    explicit ManualWindow(QWidget* parent);

    QTextBrowser* browser() const { return browser_; }

private:
    void find(bool backwards);

    QTextBrowser* browser_;
    QLineEdit* search_;
};

}  // namespace oravi
