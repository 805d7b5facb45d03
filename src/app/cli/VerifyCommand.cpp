#include <filesystem>
#include <set>

#include "app/cli/Commands.h"
#include "app/cli/Operands.h"
#include "base/ClockText.h"
#include "base/LossyUTF8.h"
#include "base/Messages.h"
#include "base/PlatformError.h"
#include "package/PackageLayout.h"
#include "package/PlaybackTimeline.h"
#include "package/UnlistedFiles.h"

namespace oravi::commands {

namespace {

// Whole seconds, rounded down.
std::string showLength(const PlaybackTimeline& timeline) {
    return clockText(timeline.rate() > 0 ? timeline.frames() / timeline.rate() : 0);
}

std::string summary(const PlaybackTimeline& timeline) {
    const auto& manifest = timeline.manifest;
    const auto songs = std::to_string(manifest.setlist.size());
    const auto files = std::to_string(manifest.media.size());
    const auto length = showLength(timeline);
    return uiText(
        manifest.title + " · " + songs + "首 · " + files + "個檔案 · " + length + " · 驗證無誤",
        manifest.title + " · " + songs + " songs · " + files + " files · " + length + " · verified");
}

// The package-relative paths whose content differs between the two, in path order; "show.json"
// when the manifests differ.
std::set<std::string> differingFiles(const PlaybackTimeline& first, const PlaybackTimeline& second) {
    std::set<std::string> paths;
    if (first.packageID != second.packageID) paths.insert(PackageLayout::manifestFile);
    for (const auto* timeline : {&first, &second}) {
        const auto& other = timeline == &first ? second : first;
        for (const auto& [path, digest] : timeline->manifest.media) {
            const auto found = other.manifest.media.find(path);
            if (found == other.manifest.media.end() || found->second != digest) paths.insert(path);
        }
    }
    return paths;
}

// Loads the package named by `operand`. With two packages, a failure says which one it is about,
// by the operand as typed.
PlaybackTimeline load(const std::string& operand, bool oneOfTwo, Console& console) {
    if (!oneOfTwo) return PlaybackTimeline::load(operandPath(operand), &console);
    const auto named = [&](const std::string& message) {
        const auto shown = decodeUTF8Lossy(operand);
        return ShowError(
            uiText("演出包「" + shown + "」：" + message, "Package \"" + shown + "\": " + message));
    };
    try {
        return PlaybackTimeline::load(operandPath(operand), &console);
    } catch (const OperationCancelled&) {
        throw;
    } catch (const std::filesystem::filesystem_error& failure) {
        throw named(fileSystemMessage(failure));
    } catch (const PlatformError& failure) {
        throw named(failure.inCurrentLanguage());
    } catch (const std::exception& failure) {
        throw named(failure.what());
    }
}

// The summary line, then one line for each file in the folder that the show does not include,
// named by the operand as typed so that each line says which package it is in.
PlaybackTimeline verified(const std::string& operand, bool oneOfTwo, Console& console) {
    auto timeline = load(operand, oneOfTwo, console);
    console.printLine(summary(timeline));
    auto folder = decodeUTF8Lossy(operand);
    if (!folder.ends_with('/')) folder += '/';
    for (const auto& path : unlistedFiles(timeline))
        console.printLine(
            uiText(folder + path + " · 不屬於這場演出", folder + path + " · not part of the show"));
    return timeline;
}

}  // namespace

void verify(const std::vector<std::string>& arguments, Console& console) {
    const bool two = arguments.size() >= 3;
    const auto first = verified(arguments[1], two, console);
    if (!two) return;
    const auto second = verified(arguments[2], two, console);
    const auto differing = differingFiles(first, second);
    if (differing.empty()) {
        console.printLine(uiText("兩個演出包是同一場演出。", "Both packages carry the same show."));
        return;
    }
    for (const auto& path : differing) console.printLine(path);
    throw ShowError(uiText("兩個演出包不是同一場演出；以上檔案不同。",
                           "The two packages do not carry the same show; the files listed above differ."));
}

}  // namespace oravi::commands
