/*
 * Validates, stages and places a handoff's output folder; `check` runs first and returns a
 * `Place`, `stage` makes the staging folder the tool writes into, and after a successful run
 * `moveIntoPlace` renames it onto `Place::target`. `inPlace` then rewrites any path the tool
 * reported so it names the final location instead of the staging folder. Every refusal is thrown
 * as a `ShowError` carrying text in both languages through `uiText`.
 */
#include "daw/HandoffOutput.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "base/DestinationParts.h"
#include "base/FileIdentity.h"
#include "base/GuardedFiles.h"
#include "base/LossyUTF8.h"
#include "base/Messages.h"
#include "base/PlatformError.h"
#include "io/OutputFile.h"

namespace oravi::HandoffOutput {

namespace fs = std::filesystem;

namespace {

// Decoded lossily so a message can still name a path whose bytes are not valid UTF-8.
std::string shown(const fs::path& path) { return decodeUTF8Lossy(path.string()); }

// "<path> <reason>; a handoff is written only into a new folder or an empty one."
[[noreturn]] void refuse(const fs::path& path, const std::string& zh, const std::string& en) {
    throw ShowError(uiText(
        "「" + shown(path) + "」" + zh + "；交接只會寫入新資料夾或空資料夾。",
        "\"" + shown(path) + "\" " + en + "; a handoff is written only into a new folder or an empty one."));
}

[[noreturn]] void cannotInspect(const fs::path& path, int error) {
    const std::string reason = std::strerror(error);
    throw ShowError(uiText("無法檢查「" + shown(path) + "」：" + reason + "。",
                           "Could not inspect \"" + shown(path) + "\": " + reason + "."));
}

// Whether the folder holds anything; "." and ".." do not count.
bool isEmptyFolder(const fs::path& folder) {
    DIR* listing = ::opendir(folder.c_str());
    if (!listing) cannotInspect(folder, errno);
    bool empty = true;
    // Cleared because `readdir` returns null both at the end and on error, and only a changed
    // `errno` tells them apart.
    errno = 0;
    while (const dirent* entry = ::readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            empty = false;
            break;
        }
    }
    const int error = errno;
    ::closedir(listing);
    // A read error matters only while nothing was found; once one entry is seen the folder is
    // known not to be empty.
    if (empty && error != 0) cannotInspect(folder, error);
    return empty;
}

void refuseInside(const fs::path& target, const fs::path& given, const fs::path& package) {
    // Returns quietly when the target lies outside `package`; otherwise it refuses with the path
    // as given.
    if (!isSameOrInside(target, package)) return;
    throw ShowError(uiText("「" + shown(given) + "」是演出包「" + shown(package) +
                               "」本身或在其中；請把交接寫到演出包以外的新資料夾或空資料夾。",
                           "\"" + shown(given) + "\" is the show package \"" + shown(package) +
                               "\" or lies inside it; hand off into a new or empty folder outside it."));
}

}  // namespace

Place check(const fs::path& output, const fs::path& package, const std::optional<fs::path>& baseline) {
    const auto named = splitDestination(output);
    const auto given = named.path();  // what the messages name
    // The tool reports the output's path as JSON text, which holds only UTF-8.
    require(isValidUTF8(given.string()), [&] {
        return uiText("輸出資料夾「" + shown(given) + "」的路徑不是有效的UTF-8文字；請換一個名稱。",
                      "The output folder \"" + shown(given) +
                          "\" has a name that is not valid UTF-8 text; choose another name.");
    });
    // An empty last component means the output names the root itself, which cannot be replaced.
    if (named.name.empty()) refuse(given, "是根資料夾", "is the root folder");
    // Resolved so the inside-package checks and the staging folder use the real folder, not a path
    // through links.
    const auto parent = resolvedPath(named.folder);
    struct stat folder {};
    if (::stat(parent.c_str(), &folder) != 0) {
        // A missing folder, or a file where a folder was expected, is reported as "does not
        // exist"; any other error is reported as a failure to inspect.
        if (errno != ENOENT && errno != ENOTDIR) cannotInspect(named.folder, errno);
        throw ShowError(uiText("資料夾「" + shown(named.folder) + "」不存在；請先建立它，再交接到其中。",
                               "The folder \"" + shown(named.folder) +
                                   "\" does not exist; create it first, then hand off into it."));
    }
    if (!S_ISDIR(folder.st_mode))
        throw ShowError(uiText("「" + shown(named.folder) + "」不是資料夾。",
                               "\"" + shown(named.folder) + "\" is not a folder."));
    const Place place{parent, parent / named.name, given, false};
    refuseInside(place.target, given, package);
    if (baseline) refuseInside(place.target, given, *baseline);

    struct stat status {};
    // `lstat` so a symbolic link at the output's name is refused itself rather than followed.
    if (::lstat(place.target.c_str(), &status) != 0) {
        if (errno != ENOENT) cannotInspect(given, errno);
        // Nothing exists at the name, so `emptyFolder` stays false and the staging folder will
        // take the new name.
        return place;
    }
    if (S_ISLNK(status.st_mode)) refuse(given, "是符號連結", "is a symbolic link");
    if (!S_ISDIR(status.st_mode)) refuse(given, "已存在且不是資料夾", "exists and is not a folder");
    if (!isEmptyFolder(place.target)) refuse(given, "不是空資料夾", "is not empty");
    return {place.parent, place.target, place.named, true};
}

std::unique_ptr<StagingFolder> stage(const Place& place) {
    // Made inside the resolved parent with a dot prefix, so it stays hidden and the final move is
    // a rename within one folder.
    return std::make_unique<StagingFolder>(place.parent, ".handoff-");
}

void moveIntoPlace(StagingFolder& staging, const Place& place) {
    try {
        if (place.emptyFolder)
            staging.replaceEmptyFolder(place.target);
        else
            staging.moveInto(place.target);
    } catch (const PlatformError& failure) {
        const int error = failure.code().value();
        // These codes mean something appeared at the target after `check`, so the existing content
        // is reported as kept.
        if (error == EEXIST || error == ENOTEMPTY || error == ENOTDIR)
            throw ShowError(
                uiText("交接期間「" + shown(place.target) + "」已有其他內容，原有內容保留，交接未寫入。",
                       "\"" + shown(place.target) +
                           "\" changed during the handoff; it was kept and nothing was written."));
        throw ShowError(uiText("交接無法搬到「" + shown(place.target) + "」：" + std::strerror(error) + "。",
                               "The handoff could not be moved to \"" + shown(place.target) +
                                   "\": " + std::strerror(error) + "."));
    }
    // The handoff is in place and complete; a failure to flush the parent's entry only weakens its
    // durability, so it is not reported as a failed handoff.
    try {
        flushFolder(place.parent);
    } catch (const std::exception&) {
    }
}

std::string inPlace(const std::string& produced, const StagingFolder& staging, const Place& place) {
    const auto staged = staging.path().string();
    // E.g. staged "/out/.handoff-S" and produced "/out/.handoff-S/a.cpr" gives `named` followed by
    // "/a.cpr"; the "/" in the prefix test stops "/out/.handoff-S2" from matching.
    if (produced == staged) return place.named.string();
    if (produced.starts_with(staged + "/")) return place.named.string() + produced.substr(staged.size());
    // A path outside the staging folder is returned unchanged.
    return produced;
}

}  // namespace oravi::HandoffOutput
