// What the window asks of the world outside its state: panels, the file viewer, and the operations
// that start other programs. The desktop gives the real ones; tests give scripted ones, so every
// action runs without a dialog and without starting anything.
#pragma once

#include <QString>
#include <filesystem>
#include <optional>
#include <utility>

#include "daw/DAWBridge.h"
#include "daw/HandoffBridge.h"
#include "inspect/LoadedShow.h"

namespace oravi {

class WindowServices {
public:
    virtual ~WindowServices() = default;

    // An existing file (JSON worksheets only) or, with `folders`, an existing folder; nothing when
    // the user cancels.
    virtual std::optional<std::filesystem::path> chooseOpen(const QString& message, bool folders) = 0;
    // A new name for a file (JSON) or, with `folders`, for a folder to create.
    virtual std::optional<std::filesystem::path> chooseSave(const QString& message,
                                                            const std::filesystem::path& startFolder,
                                                            const QString& proposedName, bool folders) = 0;
    virtual std::filesystem::path documentsFolder() = 0;
    virtual void reveal(const std::filesystem::path& item) = 0;

    // Run on a background thread; may throw.
    virtual std::filesystem::path importPackage(const std::filesystem::path& package, const DAWBridge::ImportMode& mode,
                                                const std::filesystem::path& destination) = 0;
    virtual std::pair<HandoffBridge::Result, std::filesystem::path> handoff(
        const LoadedShow& show, const std::filesystem::path& output, HandoffBridge::Target target,
        const std::optional<std::filesystem::path>& baseline, const std::optional<std::string>& entry) = 0;
    // Run on the main thread; may throw.
    virtual void openDocument(const std::filesystem::path& document) = 0;
    virtual void openPlayback(const std::filesystem::path& package) = 0;
};

}  // namespace oravi
