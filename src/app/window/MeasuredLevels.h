// The levels measured in the window, kept per revision for as long as the stems they came from are
// known to hold the same audio. A fingerprinted stem is known by its fingerprint, so its revision's
// levels survive a reload that finds the same files and go with one that finds a file changed. A
// stem without a fingerprint (one with problems) is vouched for by nothing once its files are read
// again, so its revision's levels last only until then.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "inspect/LoadedShow.h"
#include "levels/RevisionLevels.h"

namespace oravi {

class MeasuredLevels {
public:
    // What one stem's levels depend on: its file, its content and how its samples are laid out.
    struct StemOrigin {
        std::filesystem::path source;
        std::optional<std::string> sha256;
        std::uint64_t reading = 0;  // which reading of the files, for a stem without a fingerprint
        std::uint64_t dataOffset = 0;
        std::uint64_t payloadBytes = 0;
        std::int64_t frames = 0;
        std::int64_t channels = 0;
        std::int64_t sampleRate = 0;
        std::int64_t bitDepth = 0;
        std::int64_t audioFormat = 0;
        bool operator==(const StemOrigin&) const = default;
    };
    // A revision's stems in the scan's order.
    using Origin = std::vector<StemOrigin>;

    // Taken when a measurement starts, so its result belongs to the stems it actually read, whatever
    // is selected or loaded by the time it ends.
    Origin originOf(const RevisionScan& scan) const;
    // `levels` in the order of the origin's stems.
    void keep(Origin origin, RevisionLevels levels);
    // The levels of the scan's stems, when they were measured from the stems it holds; nothing
    // otherwise (never measured, or measured from other content).
    const RevisionLevels* find(const RevisionScan& scan) const;
    // The show's files were read again (a load, a re-inspection): stems without a fingerprint start
    // a new reading, and levels that no scan of `show` matches any more are dropped.
    void reread(const LoadedShow& show);

private:
    struct Record {
        Origin origin;
        RevisionLevels levels;
    };
    std::uint64_t reading_ = 0;
    std::vector<Record> records_;
};

}  // namespace oravi
