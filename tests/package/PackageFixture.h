// Show packages for the reading tests: a real export of a small show, and the ways to damage it
// afterwards (edit the manifest only, or swap a media file and record its new digest).
#pragma once

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/ShowFixture.h"
#include "support/TempDir.h"

namespace oravi::test {

// Exports `show` (loaded as it stands) to `folder` / "pkg" and returns the package path.
std::filesystem::path exportPackage(const ShowFixture& show, const TempDir& folder);

// The fixture's default show with its stems, exported: one entry "e1" titled "Song A", stems
// drums (stereo 24-bit, FOH 1/2) and bass (mono 16-bit, FOH 3), click on IEM 9, 48000 frames.
std::filesystem::path exportDefaultPackage(const TempDir& folder);

nlohmann::json readManifest(const std::filesystem::path& package);
// Rewrites show.json with the edit applied; nothing else in the package changes.
void editManifest(const std::filesystem::path& package, const std::function<void(nlohmann::json&)>& edit);
// Replaces a media file's bytes and records their digest in the manifest, so only the new
// content (not the checksum) can fail.
void replaceMedia(const std::filesystem::path& package, const std::string& path,
                  const std::vector<std::uint8_t>& bytes);

// Replaces the first `from` in the package file `path` (a table) by `to` and records the new digest,
// so the table still verifies and only what it says has changed.
void editTable(const std::filesystem::path& package, const std::string& path, const std::string& from,
               const std::string& to);

// What PlaybackTimeline::load says about the package in the current language ("(loaded)" if it loads).
std::string loadFailure(const std::filesystem::path& package);

}  // namespace oravi::test
