/*
 * Lists a song folder's stem files. The folder is checked with lstat and then opened with
 * O_NOFOLLOW, read with readdir, filtered by name, and the kept names sorted by their NFC form.
 * The descriptor passes from a FileHandle to the DIR stream, which closes it.
 */
#include "inspect/FolderListing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "base/FileHandle.h"
#include "base/Messages.h"
#include "base/PlatformError.h"
#include "base/UnicodeText.h"

namespace oravi {

namespace {

// A name counts only when its last dot exists and is not first: "a.WAV" passes, while ".wav", "a."
// and "a.wav.bak" do not.
bool hasStemExtension(const std::string& name) {
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return false;
    auto extension = name.substr(dot + 1);
    // The character is converted through unsigned char, so bytes above 127 stay valid input for
    // tolower.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == "wav" || extension == "wave" || extension == "bwf";
}

struct CloseDirectory {
    void operator()(DIR* directory) const noexcept { ::closedir(directory); }
};

}  // namespace

std::vector<std::string> listStemFiles(const std::filesystem::path& folder) {
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0) throwPlatformError("open", folder);
    if (S_ISLNK(status.st_mode) || !S_ISDIR(status.st_mode))
        throw ShowError(uiText("歌曲資料夾無法讀取。", "The song folder cannot be read."));
    // Opened without following a link, so a folder swapped for one after the check is refused too.
    FileHandle handle(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!handle) {
        // ELOOP means the final component became a link and ENOTDIR that it is no longer a folder;
        // both get the lstat check's message.
        if (errno == ELOOP || errno == ENOTDIR)
            throw ShowError(uiText("歌曲資料夾無法讀取。", "The song folder cannot be read."));
        throwPlatformError("open", folder);
    }
    // If fdopendir fails, the handle still owns the descriptor and closes it as the error is
    // thrown.
    const std::unique_ptr<DIR, CloseDirectory> directory(::fdopendir(handle.get()));
    if (!directory) throwPlatformError("list", folder);
    handle.release();  // the listing owns the descriptor now
    std::vector<std::string> names;
    // readdir returns null both at the end and on failure, so errno is cleared before each call to
    // tell them apart.
    errno = 0;
    while (const dirent* entry = ::readdir(directory.get())) {
        const std::string name = entry->d_name;
        // Names starting with a dot are skipped, which includes "." and "..".
        if (!name.empty() && name.front() != '.' && hasStemExtension(name)) names.push_back(name);
        errno = 0;
    }
    const int listingError = errno;
    if (listingError != 0) throw PlatformError(listingError, "list", folder);

    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(names.size());
    // The key is the NFC form, so a decomposed name sorts with its composed spelling, while the
    // name as listed is what is returned.
    for (auto& name : names) keyed.emplace_back(unicode::nfc(name), std::move(name));
    // Stable, so names with equal keys keep readdir's order.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    names.clear();
    for (auto& [key, name] : keyed) names.push_back(std::move(name));
    return names;
}

}  // namespace oravi
