/*
 * Writes the show package, then hands it to the given importer, folding any import failure or
 * early stop into the returned record, so a package that was finished is never lost to what
 * happens afterwards.
 */
#include "daw/ExportThenImport.h"

#include "base/DestinationParts.h"
#include "export/PackageWriter.h"

namespace oravi::DAWBridge {

namespace fs = std::filesystem;

fs::path importDestination(const fs::path& package) {
    const auto named = splitDestination(package);
    return named.folder / (named.name.string() + " - DAW");
}

ExportedAndImported exportThenImport(const LoadedShow& show, const fs::path& package, const ImportMode& mode,
                                     const Importer& import, ProgressObserver* progress) {
    Velmora::exportShow(show, package, progress);
    ExportedAndImported outcome{package, std::nullopt, nullptr, false};
    // A stop asked for right after the export returns here with importStarted still false, so a
    // caller can tell it from a cancel during the import.
    if (progress && progress->shouldStop()) {
        outcome.importFailure = std::make_exception_ptr(OperationCancelled());
        return outcome;
    }
    outcome.importStarted = true;
    try {
        outcome.document = import(package, mode, importDestination(package), progress);
    } catch (...) {
        outcome.importFailure = std::current_exception();
    }
    return outcome;
}

}  // namespace oravi::DAWBridge
