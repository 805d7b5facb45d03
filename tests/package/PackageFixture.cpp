/*
 * Builds show packages on disk for tests and changes them in controlled ways. exportPackage writes
 * a real export into folder/pkg. Every later edit goes through show.json: editManifest rewrites it
 * whole, and replaceMedia swaps a file and stores its new fingerprint there. editTable rewrites a
 * table through replaceMedia. loadFailure turns PlaybackTimeline::load's exception into a string.
 */
#include "package/PackageFixture.h"

#include "base/Fingerprint.h"
#include "base/JSONText.h"
#include "export/PackageWriter.h"
#include "package/PlaybackTimeline.h"

namespace oravi::test {

namespace fs = std::filesystem;

fs::path exportPackage(const ShowFixture& show, const TempDir& folder) {
    const auto package = folder / "pkg";
    Velmora::exportShow(show.load(), package);
    return package;
}

fs::path exportDefaultPackage(const TempDir& folder) {
    ShowFixture show;
    show.addDefaultStems("songs/a");
    return exportPackage(show, folder);
}

nlohmann::json readManifest(const fs::path& package) {
    return nlohmann::json::parse(readFile(package / "show.json"));
}

void editManifest(const fs::path& package, const std::function<void(nlohmann::json&)>& edit) {
    auto manifest = readManifest(package);
    edit(manifest);
    writeFile(package / "show.json", oravi::json(manifest));
}

void replaceMedia(const fs::path& package, const std::string& path, const std::vector<std::uint8_t>& bytes) {
    fs::remove(package / path);
    writeFile(package / path, bytes);
    // The digest is taken from the file as written and stored under the same key as the given
    // path, so the path must be spelled as the manifest's media key.
    const auto digest = fingerprint(package / path);
    editManifest(package, [&](nlohmann::json& manifest) { manifest["media"][path] = digest; });
}

void editTable(const fs::path& package, const std::string& path, const std::string& from,
               const std::string& to) {
    auto text = readFile(package / path);
    const auto at = text.find(from);
    // Only the first match is replaced. Text that is not found throws, so a case whose edit no
    // longer matches the export fails instead of passing unchanged.
    if (at == std::string::npos) throw std::runtime_error(path + " does not hold " + from);
    text.replace(at, from.size(), to);
    replaceMedia(package, path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::string loadFailure(const fs::path& package) {
    try {
        PlaybackTimeline::load(package);
    } catch (const std::exception& error) {
        return error.what();
    }
    // The marker for a package that loads without an exception.
    return "(loaded)";
}

}  // namespace oravi::test
