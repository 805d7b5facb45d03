// A save panel for a new name that refuses a name that already exists: instead of opening that
// folder (what a file dialog does when a folder's name is typed) or accepting it, it says why and
// stays open.
#pragma once

#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>

namespace oravi {

class NewNameDialog : public QFileDialog {
    Q_OBJECT

public:
    // An empty `clash` accepts any name, as a plain save panel does.
    NewNameDialog(QWidget* parent, const QString& message, const QString& startFolder, const QString& clash);

    // The message box shown for the last refused name, while it is open.
    QMessageBox* clashMessage() const { return clashMessage_; }

public slots:
    void accept() override;

private:
    QString clash_;
    QPointer<QMessageBox> clashMessage_;
};

}  // namespace oravi
