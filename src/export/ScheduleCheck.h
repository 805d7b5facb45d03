// Everything that would make the export refuse a show, found without refusing: each setlist entry's
// own problems and the scheduling faults of the setlist as a whole, so a window can show all of them
// on the entries they concern before anyone exports.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "inspect/LoadedShow.h"

namespace oravi {

struct ShowProblem {
    // The setlist entry it concerns; nothing for a fault of the worksheet as a whole.
    std::optional<std::string> entry;
    // The stem it concerns, by source name, when the problem is one stem's.
    std::optional<std::string> stem;
    bool scheduling = false;  // found by placing the setlist on the show clock
    std::string text;         // in the language current when it was found
};

namespace Velmora {

// Every problem in setlist order. Empty exactly when `schedule(show)` places the show: a refusal
// this check did not foresee still appears, as a show-wide problem with the export's own message.
std::vector<ShowProblem> checkSchedule(const LoadedShow& show);

}  // namespace Velmora

}  // namespace oravi
