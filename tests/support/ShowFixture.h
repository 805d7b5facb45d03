// A small show on disk for tests: a worksheet in a temporary folder with its song folders and
// stems. The default worksheet is valid and loads without problems once the default stems exist:
//
//   ShowFixture show;               // patch: drums (FOH 1/2), bass (FOH 3), click (IEM 9)
//   show.addDefaultStems("songs/a");  // drums.wav (stereo) and bass.wav (mono), 1 s at 48 kHz
//   auto loaded = show.load();
#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "inspect/LoadedShow.h"
#include "support/TempDir.h"
#include "support/WAVBuilder.h"

namespace oravi::test {

class ShowFixture {
public:
    ShowFixture();

    // The worksheet as JSON, to edit before save() or load().
    nlohmann::json worksheet;

    const std::filesystem::path& root() const { return dir_.path(); }
    std::filesystem::path worksheetPath() const { return dir_ / "show.json"; }
    std::filesystem::path path(const std::filesystem::path& relative) const { return dir_ / relative; }

    // The first song's first revision, the usual thing to edit.
    nlohmann::json& revision(std::size_t song = 0, std::size_t index = 0);

    // Writes a stem file into `folder` (relative to the worksheet). Sample content differs by
    // `seed`, so two stems with different seeds never share a fingerprint.
    std::filesystem::path addStem(const std::string& folder, const std::string& name, const WAVFormat& format,
                                  std::uint64_t frames,
                                  std::optional<std::uint64_t> timeReference = std::nullopt, int seed = 1);
    // drums.wav (stereo 24-bit) and bass.wav (mono 16-bit), 48000 frames at 48 kHz.
    void addDefaultStems(const std::string& folder);

    // Writes the worksheet (replacing an earlier save) and loads it with Velmora::read.
    void save() const;
    LoadedShow load() const;

private:
    TempDir dir_;
};

// A revision object for the worksheet: common start, 120 bpm 4/4 worksheet tempo, 1 s long.
nlohmann::json defaultRevision(const std::string& id, const std::string& folder);

}  // namespace oravi::test
