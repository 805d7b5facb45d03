/*
 * Implements the window's desktop services with Qt. It provides the open and save panels, the
 * unsaved-changes and confirmation questions, the manual window, and revealing an item in the file
 * manager over D-Bus. It also passes DAW import, handoff and launches through to DAWBridge and
 * HandoffBridge, supplying the real utility and tool. Every dialog is parented to parent_, which
 * is null until setParentWidget sets it. Each question and panel blocks in exec() until it is
 * answered.
 */
#include "app/window/DesktopServices.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>
#include <stdexcept>

#include "app/window/ManualWindow.h"
#include "app/window/NewNameDialog.h"
#include "base/Messages.h"

namespace oravi {

namespace fs = std::filesystem;

std::optional<fs::path> DesktopServices::chooseOpen(const QString& message, const fs::path& startFolder,
                                                    bool folders) {
    QFileDialog dialog(parent_, message, QString::fromStdString(startFolder.string()));
    // Folder mode lists only directories, and file mode lists only .json files.
    dialog.setFileMode(folders ? QFileDialog::Directory : QFileDialog::ExistingFile);
    if (folders)
        dialog.setOption(QFileDialog::ShowDirsOnly);
    else
        dialog.setNameFilter("JSON (*.json)");
    dialog.setLabelText(QFileDialog::LookIn, message);
    // A cancelled panel or an empty selection gives nullopt; otherwise only the first selected
    // path is returned.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return fs::path(dialog.selectedFiles().front().toStdString());
}

std::optional<fs::path> DesktopServices::chooseSave(const QString& message, const fs::path& startFolder,
                                                    const QString& proposedName, bool folders,
                                                    const QString& clash) {
    // The clash text goes to NewNameDialog as given; for a file, the panel shows JSON names and
    // uses json as its default suffix.
    NewNameDialog dialog(parent_, message, QString::fromStdString(startFolder.string()), clash);
    if (!folders) {
        dialog.setNameFilter("JSON (*.json)");
        dialog.setDefaultSuffix("json");
    }
    // The proposed name is preselected, so accepting without typing saves under it.
    dialog.selectFile(proposedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return fs::path(dialog.selectedFiles().front().toStdString());
}

fs::path DesktopServices::documentsFolder() {
    // A panel told to start in a folder that does not exist starts in the working folder, which
    // may be anywhere (the bundle, when started from there): home is the safe stand-in.
    const auto documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // writableLocation may name a missing folder or give an empty string; either fails isDir and
    // falls back to home.
    if (QFileInfo(documents).isDir()) return documents.toStdString();
    return homeFolder();
}

fs::path DesktopServices::homeFolder() { return QDir::homePath().toStdString(); }

std::unique_ptr<QMessageBox> DesktopServices::unsavedChangesQuestion(QWidget* parent, const QString& question,
                                                                     bool canSave) {
    auto box = std::make_unique<QMessageBox>(QMessageBox::Question, "ORAVI Velmora", question,
                                             QMessageBox::NoButton, parent);
    // The Save button exists only when canSave is true; Discard and Stay are always added.
    auto* save = canSave ? box->addButton(QString::fromStdString(uiText("儲存工作單", "Save Worksheet")),
                                          QMessageBox::AcceptRole)
                         : nullptr;
    box->addButton(QString::fromStdString(uiText("放棄調整", "Discard Changes")),
                   QMessageBox::DestructiveRole);
    auto* stay = box->addButton(QString::fromStdString(uiText("留下", "Stay")), QMessageBox::RejectRole);
    // Enter picks Save when it is offered and Stay otherwise, while Esc always stays, so no
    // keystroke discards by default.
    box->setDefaultButton(save ? save : stay);
    box->setEscapeButton(stay);
    return box;
}

UnsavedChoice DesktopServices::askAboutUnsavedChanges(const QString& question, bool canSave) {
    const auto box = unsavedChangesQuestion(parent_, question, canSave);
    box->exec();
    auto* clicked = box->clickedButton();
    // A box closed with no clicked button counts as RejectRole, which gives stay.
    const auto role = clicked ? box->buttonRole(clicked) : QMessageBox::RejectRole;
    if (role == QMessageBox::AcceptRole) return UnsavedChoice::save;
    if (role == QMessageBox::DestructiveRole) return UnsavedChoice::discard;
    return UnsavedChoice::stay;
}

bool DesktopServices::confirm(const QString& question, const QString& yes) {
    QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(), question,
                    QMessageBox::NoButton, parent_);
    auto* accept = box.addButton(yes, QMessageBox::DestructiveRole);
    auto* keep =
        box.addButton(QString::fromStdString(uiText("繼續工作", "Keep Working")), QMessageBox::RejectRole);
    // Keep Working is both the default and the escape button, so Enter, Esc or closing the box
    // returns false.
    box.setDefaultButton(keep);
    box.setEscapeButton(keep);
    box.exec();
    // True only when the button labelled `yes` was the one clicked.
    return box.clickedButton() == accept;
}

void DesktopServices::showManual() {
    // A new one each time, so it speaks the language chosen now.
    if (manual_) manual_->close();
    manual_ = new ManualWindow(parent_);
    manual_->setAttribute(Qt::WA_DeleteOnClose);
    manual_->show();
    manual_->raise();
    manual_->activateWindow();
}

void DesktopServices::reveal(const fs::path& item) {
    auto call =
        QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                       "org.freedesktop.FileManager1", "ShowItems");
    // ShowItems takes a list of file URLs and a second string, which is passed empty here.
    call << QStringList{QUrl::fromLocalFile(QString::fromStdString(item.string())).toString()} << QString();
    // The call blocks for at most 3000 ms. An error reply or a timeout is not a ReplyMessage, so
    // the parent folder is opened with the default handler instead.
    const auto reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
    if (reply.type() != QDBusMessage::ReplyMessage)
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(item.parent_path().string())));
}

fs::path DesktopServices::importPackage(const fs::path& package, const DAWBridge::ImportMode& mode,
                                        const fs::path& destination, ProgressObserver* progress) {
    // Supplies DAWBridge::utility(), so the window always imports with the real utility.
    return DAWBridge::importPackage(package, mode, destination, DAWBridge::utility(), progress);
}

std::pair<HandoffBridge::Result, fs::path> DesktopServices::handoff(const LoadedShow& show,
                                                                    const fs::path& output,
                                                                    HandoffBridge::Target target,
                                                                    const std::optional<fs::path>& baseline,
                                                                    const std::optional<std::string>& entry,
                                                                    ProgressObserver* progress) {
    // Supplies HandoffBridge::tool() as the tool for exporting and running the handoff.
    return HandoffBridge::exportAndRun(show, output, target, baseline, entry, HandoffBridge::tool(),
                                       progress);
}

void DesktopServices::openDocument(const fs::path& document) { DAWBridge::openDocument(document); }

void DesktopServices::openPlayback(const fs::path& package) { DAWBridge::openPlayback(package); }

bool DesktopServices::playbackInstalled() {
    // True only when the executable inside that bundle, found under DAWBridge::siblings(), is a
    // regular file.
    try {
        return fs::is_regular_file(
            DAWBridge::applicationExecutable(DAWBridge::siblings() / "ORAVI Liveboard.app"));
    } catch (const std::exception&) {
        // Any exception while finding the executable counts as not installed rather than reaching
        // the window.
        return false;
    }
}

}  // namespace oravi
