/*
 * Hands a show package to a helper tool that writes DAW projects for one target or all of them,
 * and maps each target to the tool's argument name and a UI label. run checks the output place,
 * stages a folder, and runs the tool into it while draining both of its output streams. It then
 * decodes the JSON summary from standard output and moves the staged result into place.
 * exportAndRun first exports the package beside the output and removes it again if the handoff
 * fails. Cancellation is checked while standard output is read and once more before the final
 * move.
 */
#include "daw/HandoffBridge.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <thread>

#include "base/Bundle.h"
#include "base/DestinationParts.h"
#include "base/JSONFields.h"
#include "base/JSONParse.h"
#include "base/LossyUTF8.h"
#include "base/Messages.h"
#include "base/PlatformError.h"
#include "base/UnicodeText.h"
#include "daw/ChildProcess.h"
#include "daw/HandoffOutput.h"
#include "export/PackageWriter.h"

namespace oravi::HandoffBridge {

namespace fs = std::filesystem;

const std::vector<Target>& allTargets() {
    static const std::vector<Target> targets{Target::live,   Target::cubase,   Target::nuendo12,
                                             Target::reaper, Target::protools, Target::all};
    return targets;
}

std::string rawValue(Target target) {
    switch (target) {
        case Target::live:
            return "live";
        case Target::cubase:
            return "cubase";
        case Target::nuendo12:
            return "nuendo12";
        case Target::reaper:
            return "reaper";
        case Target::protools:
            return "protools";
        case Target::all:
            return "all";
    }
    // Reached only by a value outside the listed enumerators, which falls back to the all-targets
    // name.
    return "all";
}

// An exact match against each raw name, so an unknown or differently cased string gives nullopt.
std::optional<Target> targetFromRaw(const std::string& raw) {
    for (const auto target : allTargets())
        if (rawValue(target) == raw) return target;
    return std::nullopt;
}

// The tool's own names: nuendo12 is passed as "nuendo", and all expands to every single name
// joined by commas.
std::string arguments(Target target) {
    switch (target) {
        case Target::nuendo12:
            return "nuendo";
        case Target::all:
            return "live,cubase,nuendo,reaper,protools";
        default:
            return rawValue(target);
    }
}

std::string label(Target target) {
    switch (target) {
        case Target::live:
            return "Ableton Live";
        case Target::cubase:
            return uiText("Cubase／Nuendo 14以上", "Cubase / Nuendo 14+");
        case Target::nuendo12:
            return uiText("Nuendo 12（AAF＋MIDI）", "Nuendo 12 (AAF + MIDI)");
        case Target::reaper:
            return "REAPER";
        case Target::protools:
            return "Pro Tools";
        case Target::all:
            return uiText("全部DAW", "All DAWs");
    }
    return {};
}

fs::path tool() { return Bundle::helpers() / "Corvane"; }

namespace {

// Everything the tool writes to one of its streams; a failed read is the platform's error, named
// after the tool. With an active `tracker` it is asked a few times a second whether to stop
// (OperationCancelled).
std::string readToEnd(int descriptor, const fs::path& toolProgram, const ProgressTracker* tracker = nullptr) {
    // Without an active tracker each read blocks until data or end of stream; with one, poll wakes
    // at least every 100 ms, so a stop is noticed even while the tool is silent.
    const bool watched = tracker && tracker->active();
    std::string bytes;
    char chunk[65536];
    while (true) {
        if (watched) {
            pollfd watch{descriptor, POLLIN, 0};
            const int ready = ::poll(&watch, 1, 100);
            tracker->checkCancelled();
            // The stream is read only after poll reports it ready, and each pass gives the tracker
            // its chance to cancel first.
            if (ready <= 0) continue;
        }
        const auto got = ::read(descriptor, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) continue;
            throwPlatformError("read the output of", toolProgram);
        }
        if (got == 0) break;
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    return bytes;
}

// Standard output must hold one JSON document with "output" and "songs"; "proToolsMessage" is read
// only when present.
Result decodeResult(const std::string& text) {
    using namespace jsonfield;
    const auto value = parseJSON(text);
    Result result;
    result.output = string(required(value, "output"));
    result.songs = int64(required(value, "songs"));
    if (const auto* message = optional(value, "proToolsMessage")) result.proToolsMessage = string(*message);
    return result;
}

// Runs the tool with `staging` as its output folder; the caller owns the folder, so whatever the
// tool left there goes with it on any failure.
Result runTool(const fs::path& package, const fs::path& staging, Target target,
               const std::optional<fs::path>& baseline, const std::optional<std::string>& entry,
               const fs::path& toolProgram, ProgressTracker& tracker) {
    // For example, nuendo12 gives {package, staging, "--targets", "nuendo"}; "--base" and
    // "--entry" are added only when both a baseline and an entry are given, and either one alone
    // is dropped.
    std::vector<std::string> argv{package.string(), staging.string(), "--targets", arguments(target)};
    if (baseline && entry) argv.insert(argv.end(), {"--base", baseline->string(), "--entry", *entry});
    auto out = makePipe();
    auto err = makePipe();
    // Standard input is inherited, as the tool may expect.
    auto process = spawnProcess(toolProgram, argv, STDIN_FILENO, out.write.get(), err.write.get());
    // Our copies of the write ends are closed so each stream reaches end of file once the tool's
    // ends close; while they stay open, readToEnd never sees a zero-byte read.
    out.write.reset();
    err.write.reset();
    // Standard error is drained on its own thread so a tool that fills it never blocks.
    std::string errorText;
    std::exception_ptr errorFailure;
    // Failures are caught inside the thread and rethrown after the join, because an exception
    // escaping a std::thread ends the program.
    std::thread drain([&] {
        try {
            errorText = readToEnd(err.read.get(), toolProgram);
        } catch (...) {
            errorFailure = std::current_exception();
        }
    });
    std::string outputText;
    std::exception_ptr outputFailure;
    try {
        // Only standard output is watched for a stop; the drain thread reads standard error
        // without a tracker.
        outputText = readToEnd(out.read.get(), toolProgram, &tracker);
    } catch (const OperationCancelled&) {
        // The tool is stopped and reaped before the staging folder it writes into is removed.
        process.stop();
        // The thread is joined before the rethrow, since destroying a joinable std::thread calls
        // std::terminate.
        drain.join();
        throw;
    } catch (...) {
        outputFailure = std::current_exception();
        out.read.reset();  // a tool still writing gets EPIPE instead of blocking the wait below
    }
    // Both streams are finished and the tool is reaped before any failure is reported. A read
    // failure on standard output wins over one on standard error, and both win over the exit
    // status.
    drain.join();
    const int status = process.wait();
    if (outputFailure) std::rethrow_exception(outputFailure);
    if (errorFailure) std::rethrow_exception(errorFailure);
    if (status != 0) {
        // A nonzero exit shows the tool's standard error, or its standard output when standard
        // error is empty, decoded lossily and trimmed.
        const auto& chosen = errorText.empty() ? outputText : errorText;
        const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(chosen.data()), chosen.size());
        throw ShowError(unicode::trimmed(decodeUTF8Lossy(bytes)));
    }
    return decodeResult(outputText);
}

}  // namespace

Result run(const fs::path& package, const fs::path& output, Target target,
           const std::optional<fs::path>& baseline, const std::optional<std::string>& entry,
           const fs::path& toolProgram, ProgressObserver* progress) {
    ProgressTracker tracker(progress);
    tracker.begin(ProgressStep::handingOff, 0);
    const auto place = HandoffOutput::check(output, package, baseline);
    // The staged folder is held for the rest of run, so on any failure below what the tool wrote
    // goes with it and never reaches the output place.
    const auto staging = HandoffOutput::stage(place);
    auto result = runTool(package, staging->path(), target, baseline, entry, toolProgram, tracker);
    // The tool reports a path inside the staging folder; it is turned into the path it will have
    // after the move.
    result.output = HandoffOutput::inPlace(result.output, *staging, place);
    // The last point where a stop is honoured; once moved, the result stands.
    tracker.checkCancelled();
    HandoffOutput::moveIntoPlace(*staging, place);
    return result;
}

std::pair<Result, fs::path> exportAndRun(const LoadedShow& show, const fs::path& output, Target target,
                                         const std::optional<fs::path>& baseline,
                                         const std::optional<std::string>& entry, const fs::path& toolProgram,
                                         ProgressObserver* progress) {
    const auto named = splitDestination(output);
    // An output named Set gives a package named "Set - Show Package" in the same folder.
    const auto package = named.folder / (named.name.string() + " - Show Package");
    // The output is refused before the package is exported, as it would be after.
    HandoffOutput::check(output, package, baseline);
    Velmora::exportShow(show, package, progress);
    try {
        return {run(package, output, target, baseline, entry, toolProgram, progress), package};
    } catch (...) {
        // The package exists only to feed the tool, so any handoff failure, a cancel included,
        // removes it; a removal error is ignored so the original exception is the one rethrown.
        std::error_code ignored;
        fs::remove_all(package, ignored);
        throw;
    }
}

}  // namespace oravi::HandoffBridge
