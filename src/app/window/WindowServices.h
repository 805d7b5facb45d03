// What the window asks of the world outside its state: panels, the file viewer, and the operations
// that start other programs. The desktop gives the real ones; tests give scripted ones, so every
// action runs without a dialog and without starting anything.
#pragma once

#include <QString>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>

#include "base/Progress.h"
#include "daw/DAWBridge.h"
#include "daw/HandoffBridge.h"
#include "inspect/LoadedShow.h"

namespace oravi {

// The answers to "save the changes first?".
enum class UnsavedChoice : std::uint8_t { save, discard, stay };

class WindowServices {
public:
    virtual ~WindowServices() = default;

    // An existing file (JSON worksheets only) or, with `folders`, an existing folder; nothing when
    // the user cancels.
    virtual std::optional<std::filesystem::path> chooseOpen(const QString& message,
                                                            const std::filesystem::path& startFolder,
                                                            bool folders) = 0;
    // A new name for a file (JSON) or, with `folders`, for a folder to create. With a `clash` text,
    // a name that already exists is refused in the panel with that text, and the panel stays open.
    virtual std::optional<std::filesystem::path> chooseSave(const QString& message,
                                                            const std::filesystem::path& startFolder,
                                                            const QString& proposedName, bool folders,
                                                            const QString& clash = {}) = 0;
    virtual std::filesystem::path documentsFolder() = 0;
    virtual std::filesystem::path homeFolder() = 0;
    virtual void reveal(const std::filesystem::path& item) = 0;
    // Questions: save, discard or stay (`canSave` false offers discard or stay only); yes or no.
    virtual UnsavedChoice askAboutUnsavedChanges(const QString& question, bool canSave) = 0;
    virtual bool confirm(const QString& question, const QString& yes) = 0;
    // The program's manual, shown inside the application; throws when it cannot be shown.
    virtual void showManual() = 0;

    // Run on the job thread; may throw, OperationCancelled when `progress` asked to stop.
    virtual std::filesystem::path importPackage(const std::filesystem::path& package,
                                                const DAWBridge::ImportMode& mode,
                                                const std::filesystem::path& destination,
                                                ProgressObserver* progress) = 0;
    virtual std::pair<HandoffBridge::Result, std::filesystem::path> handoff(
        const LoadedShow& show, const std::filesystem::path& output, HandoffBridge::Target target,
        const std::optional<std::filesystem::path>& baseline, const std::optional<std::string>& entry,
        ProgressObserver* progress) = 0;
    // Run on the main thread; may throw.
    virtual void openDocument(const std::filesystem::path& document) = 0;
    virtual void openPlayback(const std::filesystem::path& package) = 0;
    // Whether the live player is installed beside the application, so it can be offered.
    virtual bool playbackInstalled() = 0;
};

}  // namespace oravi
