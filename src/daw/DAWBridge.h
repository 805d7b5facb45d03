// Importing a show package into the DAW through its command-line utility, and opening the DAW
// editor and the live player.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "base/Progress.h"
#include "tempo/TempoMap.h"

namespace oravi::DAWBridge {

std::filesystem::path siblings();  // the folder that holds the application bundle
std::filesystem::path editor();    // Contents/Helpers/ORAVI Kestrune.app
std::filesystem::path utility();   // Contents/Helpers/quaverloom-cli

// The whole show, or the one setlist entry with this id.
struct ImportMode {
    std::optional<std::string> song;
    static ImportMode show() { return {}; }
    static ImportMode entry(std::string id) { return {std::move(id)}; }
};

// Builds a DAW project from the package in a hidden staging folder beside `destination`, checks it
// by reopening it, and renames the folder into place. Returns destination/Show.qloom.
std::filesystem::path importPackage(const std::filesystem::path& package, const ImportMode& mode,
                                    const std::filesystem::path& destination,
                                    const std::filesystem::path& utilityProgram = utility(),
                                    ProgressObserver* progress = nullptr);

// Fails unless the DAW's tempo and meter (from "inspect_session", 960 ticks per quarter) match the map.
void verifyClock(const nlohmann::json& inspect, const TempoMap& map);

// Starts a new editor instance on the document, with QUAVERLOOM_NO_PREFS=1.
void openDocument(const std::filesystem::path& document);
// Starts a new live player instance with "--open-show" and the package.
void openPlayback(const std::filesystem::path& package);

// The single program inside an application folder's Contents/MacOS.
std::filesystem::path applicationExecutable(const std::filesystem::path& application);

}  // namespace oravi::DAWBridge
