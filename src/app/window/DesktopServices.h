// The window's services on the desktop: Qt file panels, the file viewer over D-Bus, and the real
// DAW import, handoff and application launches.
#pragma once

#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "app/window/WindowServices.h"

namespace oravi {

// The WindowServices used by the real window: each method that asks the user shows a modal Qt
// dialog and returns only after it is answered.
class DesktopServices : public WindowServices {
public:
    // The widget is not owned; until this is called, dialogs open without a parent.
    void setParentWidget(QWidget* parent) { parent_ = parent; }

    std::optional<std::filesystem::path> chooseOpen(const QString& message,
                                                    const std::filesystem::path& startFolder,
                                                    bool folders) override;
    std::optional<std::filesystem::path> chooseSave(const QString& message,
                                                    const std::filesystem::path& startFolder,
                                                    const QString& proposedName, bool folders,
                                                    const QString& clash) override;
    std::filesystem::path documentsFolder() override;
    std::filesystem::path homeFolder() override;
    // Tries the file manager over D-Bus first and falls back to opening the item's folder.
    void reveal(const std::filesystem::path& item) override;
    // Save is offered only when canSave is true; Esc or a box closed without a choice gives stay.
    UnsavedChoice askAboutUnsavedChanges(const QString& question, bool canSave) override;
    // Returns true only for the `yes` button; Keep Working is the default.
    bool confirm(const QString& question, const QString& yes) override;
    void showManual() override;
    std::filesystem::path importPackage(const std::filesystem::path& package,
                                        const DAWBridge::ImportMode& mode,
                                        const std::filesystem::path& destination,
                                        ProgressObserver* progress) override;
    std::pair<HandoffBridge::Result, std::filesystem::path> handoff(
        const LoadedShow& show, const std::filesystem::path& output, HandoffBridge::Target target,
        const std::optional<std::filesystem::path>& baseline, const std::optional<std::string>& entry,
        ProgressObserver* progress) override;
    void openDocument(const std::filesystem::path& document) override;
    void openPlayback(const std::filesystem::path& package) override;
    // Any failure to find the executable yields false.
    bool playbackInstalled() override;

    // The save, discard or stay question as it is asked (shown with exec(); tests show and draw it).
    static std::unique_ptr<QMessageBox> unsavedChangesQuestion(QWidget* parent, const QString& question,
                                                               bool canSave);

private:
    QWidget* parent_ = nullptr;
    // A guarded pointer that becomes null when the manual window closes, because the window
    // deletes itself on close.
    QPointer<QDialog> manual_;
};

}  // namespace oravi
