// A checked show package as a timeline of clips on the show's output ports.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/Progress.h"
#include "package/ShowManifest.h"
#include "wav/WAVParseResult.h"

namespace oravi {

struct PlaybackTimeline {
    struct Clip {
        std::filesystem::path url;  // the stem file inside the package
        std::int64_t from = 0;      // show frame where the clip starts
        std::int64_t until = 0;     // show frame where it stops (exclusive)
        WAVParseResult audio;       // the stem's header; sampleCount is the song length
        std::vector<std::int64_t> ports;
        bool foh = false;
    };

    std::filesystem::path root;  // links resolved, standardised
    std::string packageID;       // SHA-256 of show.json
    ShowManifest manifest;
    std::vector<Clip> clips;          // setlist order, then stem order
    std::int64_t outputChannels = 0;  // highest port of the patch

    std::int64_t rate() const { return manifest.sampleRate; }
    std::int64_t frames() const { return manifest.setlist.empty() ? 0 : manifest.setlist.back().endFrame; }
    std::int64_t lanes() const { return outputChannels + 2; }

    // The index of the song that owns `frame`; in an overlap the later song.
    std::optional<std::size_t> songIndex(std::int64_t frame) const;

    // Reads and checks the package at `url`: a manifest without a key given twice, format, routing,
    // setlist, every file's fingerprint, timeline arithmetic, every stem's WAV format, and that the
    // manifest agrees with its fingerprinted tables. Fails with the first violated check.
    static PlaybackTimeline load(const std::filesystem::path& url, ProgressObserver* progress = nullptr);
};

}  // namespace oravi
