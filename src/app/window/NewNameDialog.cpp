#include "app/window/NewNameDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

namespace oravi {

NewNameDialog::NewNameDialog(QWidget* parent, const QString& message, const QString& startFolder,
                             const QString& clash)
    : QFileDialog(parent, message, startFolder), clash_(clash) {
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    // The name is checked here, so the dialog must be Qt's own: a native one never calls accept().
    setOption(QFileDialog::DontUseNativeDialog);
    // Never approve replacing: the operations refuse existing names themselves.
    setOption(QFileDialog::DontConfirmOverwrite);
}

void NewNameDialog::accept() {
    if (!clash_.isEmpty()) {
        // What was typed, resolved against the folder shown, before the dialog can navigate into it.
        const auto* field = findChild<QLineEdit*>("fileNameEdit");
        const auto typed = field ? field->text().trimmed() : QString();
        if (!typed.isEmpty()) {
            const QFileInfo chosen(QDir(directory()).absoluteFilePath(typed));
            if (chosen.exists() || chosen.isSymLink()) {
                if (clashMessage_) clashMessage_->deleteLater();
                clashMessage_ =
                    new QMessageBox(QMessageBox::Warning, windowTitle(), clash_, QMessageBox::Ok, this);
                clashMessage_->setAttribute(Qt::WA_DeleteOnClose);
                clashMessage_->open();
                return;
            }
            // Names the new item outright: a folder still selected in the list (from completing
            // the refused name) would otherwise become its parent.
            selectFile(chosen.absoluteFilePath());
        }
    }
    QFileDialog::accept();
}

}  // namespace oravi
