// What inspecting one revision of a song found.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "inspect/Stem.h"
#include "model/ShowProject.h"
#include "tempo/TempoMap.h"

namespace oravi {

struct RevisionScan {
    ShowProject::Revision revision;
    std::vector<Stem> stems;        // in folder-listing order
    std::optional<TempoMap> tempo;  // absent when the tempo source is missing, doubled or unusable
    std::string tempoLabel;         // "SMF · <file>", "工作單事件" or "未設定"
    std::int64_t songFrames = 0;    // output length; 0 when no valid length could be set
    std::vector<std::string> problems;
    std::vector<std::string> notes;

    // The song length that can be trusted for comparison: absent when it rests on stems whose start
    // is unknown, or when there is none.
    std::optional<std::int64_t> comparableFrames() const;

    // Lines that say how this scan differs from `other` (another revision of the same song).
    std::vector<std::string> differences(const RevisionScan& other) const;
};

}  // namespace oravi
