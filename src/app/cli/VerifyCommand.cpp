#include <filesystem>
#include <set>

#include "app/cli/Commands.h"
#include "app/cli/Operands.h"
#include "base/ClockText.h"
#include "base/Messages.h"
#include "package/PlaybackTimeline.h"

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
    if (first.packageID != second.packageID) paths.insert("show.json");
    for (const auto* timeline : {&first, &second}) {
        const auto& other = timeline == &first ? second : first;
        for (const auto& [path, digest] : timeline->manifest.media) {
            const auto found = other.manifest.media.find(path);
            if (found == other.manifest.media.end() || found->second != digest) paths.insert(path);
        }
    }
    return paths;
}

}  // namespace

void verify(const std::vector<std::string>& arguments, Console& console) {
    const auto first = PlaybackTimeline::load(operandPath(arguments[1]), &console);
    console.printLine(summary(first));
    if (arguments.size() < 3) return;
    const auto second = PlaybackTimeline::load(operandPath(arguments[2]), &console);
    console.printLine(summary(second));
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
