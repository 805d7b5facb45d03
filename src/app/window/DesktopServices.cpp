#include "app/window/DesktopServices.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileDialog>
#include <QStandardPaths>
#include <QUrl>

namespace oravi {

namespace fs = std::filesystem;

std::optional<fs::path> DesktopServices::chooseOpen(const QString& message, bool folders) {
    QFileDialog dialog(parent_, message);
    dialog.setFileMode(folders ? QFileDialog::Directory : QFileDialog::ExistingFile);
    if (folders) dialog.setOption(QFileDialog::ShowDirsOnly);
    else dialog.setNameFilter("JSON (*.json)");
    dialog.setLabelText(QFileDialog::LookIn, message);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return fs::path(dialog.selectedFiles().front().toStdString());
}

std::optional<fs::path> DesktopServices::chooseSave(const QString& message, const fs::path& startFolder,
                                                    const QString& proposedName, bool folders) {
    QFileDialog dialog(parent_, message, QString::fromStdString(startFolder.string()));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!folders) {
        dialog.setNameFilter("JSON (*.json)");
        dialog.setDefaultSuffix("json");
    }
    // A save panel must never approve replacing: the operations refuse existing names themselves.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.selectFile(proposedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return fs::path(dialog.selectedFiles().front().toStdString());
}

fs::path DesktopServices::documentsFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
}

void DesktopServices::reveal(const fs::path& item) {
    auto call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                               "org.freedesktop.FileManager1", "ShowItems");
    call << QStringList{QUrl::fromLocalFile(QString::fromStdString(item.string())).toString()} << QString();
    const auto reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
    if (reply.type() != QDBusMessage::ReplyMessage)
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(item.parent_path().string())));
}

fs::path DesktopServices::importPackage(const fs::path& package, const DAWBridge::ImportMode& mode,
                                        const fs::path& destination) {
    return DAWBridge::importPackage(package, mode, destination);
}

std::pair<HandoffBridge::Result, fs::path> DesktopServices::handoff(const LoadedShow& show, const fs::path& output,
                                                                     HandoffBridge::Target target,
                                                                     const std::optional<fs::path>& baseline,
                                                                     const std::optional<std::string>& entry) {
    return HandoffBridge::exportAndRun(show, output, target, baseline, entry);
}

void DesktopServices::openDocument(const fs::path& document) { DAWBridge::openDocument(document); }

void DesktopServices::openPlayback(const fs::path& package) { DAWBridge::openPlayback(package); }

}  // namespace oravi
