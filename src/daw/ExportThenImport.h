// Export, then DAW import: the show package is written first and, once it is complete, imported
// into the DAW beside it. The package is the user's result from the moment it is whole, so what
// happens to the import (a failure, a cancel) never takes it away again.
#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <optional>

#include "base/Progress.h"
#include "daw/DAWBridge.h"
#include "inspect/LoadedShow.h"

namespace oravi::DAWBridge {

// Imports a package into a DAW project at `destination` (importPackage with its utility in use).
using Importer = std::function<std::filesystem::path(
    const std::filesystem::path& package, const ImportMode& mode, const std::filesystem::path& destination,
    ProgressObserver* progress)>;

struct ExportedAndImported {
    std::filesystem::path package;                  // complete, and kept
    std::optional<std::filesystem::path> document;  // the DAW project, when the import finished
    std::exception_ptr importFailure;               // why not; OperationCancelled when asked to stop
    bool importStarted = false;                     // false: stopped before the import began
};

// Where a package's DAW project goes: "<package name> - DAW" beside it.
std::filesystem::path importDestination(const std::filesystem::path& package);

// Exports `show` to `package`, then imports it. A failed or cancelled export is thrown (and removed
// what it wrote); after that the import's outcome is returned with the package. Asked to stop just
// as the package was finished, the import is not started.
ExportedAndImported exportThenImport(const LoadedShow& show, const std::filesystem::path& package,
                                     const ImportMode& mode, const Importer& import,
                                     ProgressObserver* progress);

}  // namespace oravi::DAWBridge
