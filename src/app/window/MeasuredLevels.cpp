/*
 * Keeps measured levels keyed by the origins of their stems. originOf snapshots a scan's stems,
 * keep stores levels under such a snapshot, find recomputes a scan's origin and compares it with
 * each record, and reread starts a new reading and prunes records that no current scan matches.
 */
#include "app/window/MeasuredLevels.h"

#include <algorithm>

namespace oravi {

MeasuredLevels::Origin MeasuredLevels::originOf(const RevisionScan& scan) const {
    Origin origin;
    origin.reserve(scan.stems.size());
    // A fingerprinted stem records reading 0, so it matches across readings; one without records
    // the current reading, so it stops matching after reread.
    for (const auto& stem : scan.stems)
        origin.push_back({stem.source, stem.sha256, stem.sha256 ? 0 : reading_, stem.dataOffset,
                          stem.payloadBytes, stem.frames, stem.channels, stem.sampleRate, stem.bitDepth,
                          stem.audioFormat});
    return origin;
}

void MeasuredLevels::keep(Origin origin, RevisionLevels levels) {
    // A second measurement of the same stems replaces the first.
    std::erase_if(records_, [&](const Record& record) { return record.origin == origin; });
    records_.push_back({std::move(origin), std::move(levels)});
}

const RevisionLevels* MeasuredLevels::find(const RevisionScan& scan) const {
    if (records_.empty()) return nullptr;
    const auto origin = originOf(scan);
    for (const auto& record : records_)
        if (record.origin == origin) return &record.levels;
    return nullptr;
}

void MeasuredLevels::reread(const LoadedShow& show) {
    // Bumped before origins are rebuilt, so stems without a fingerprint get new origins and their
    // old records fall in the prune below.
    ++reading_;
    std::vector<Origin> current;
    for (const auto& [song, scans] : show.scans)
        for (const auto& scan : scans) current.push_back(originOf(scan));
    std::erase_if(records_, [&](const Record& record) {
        return std::find(current.begin(), current.end(), record.origin) == current.end();
    });
}

}  // namespace oravi
