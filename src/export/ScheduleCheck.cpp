#include "export/ScheduleCheck.h"

#include "base/Messages.h"
#include "export/Schedule.h"
#include "inspect/ShowLabels.h"
#include "model/Validation.h"

namespace oravi::Velmora {

namespace {

struct Block {
    std::int64_t start;
    std::int64_t end;
    bool overlaps(const Block& other) const {
        return start < end && other.start < other.end && start < other.end && other.start < end;
    }
};

// The stem a scan problem belongs to: inspection writes a stem's problems as "<source name> · ...".
std::optional<std::string> stemOf(const RevisionScan& scan, const std::string& problem) {
    for (const auto& stem : scan.stems)
        if (problem.starts_with(stem.sourceName + " · ")) return stem.sourceName;
    return std::nullopt;
}

}  // namespace

std::vector<ShowProblem> checkSchedule(const LoadedShow& show) {
    const auto& project = show.project;
    std::vector<ShowProblem> problems;
    try {
        validate(project);
    } catch (const std::exception& invalid) {
        return {{std::nullopt, std::nullopt, true, invalid.what()}};
    }
    std::int64_t previousLength = 0;
    std::vector<Block> claimed;
    for (const auto& entry : project.setlist) {
        const RevisionScan* scan = nullptr;
        try {
            scan = &show.scan(entry);
        } catch (const std::exception& missing) {
            problems.push_back({entry.id, std::nullopt, false, missing.what()});
            continue;
        }
        for (const auto& problem : scan->problems)
            problems.push_back({entry.id, stemOf(*scan, problem), false, ShowLabels::shown(problem)});
        const auto title = show.title(entry.song);
        const auto overlap = entry.overlapFrames;
        const auto length = scan->songFrames;
        if (overlap != 0 && !(overlap < length && overlap < previousLength))
            problems.push_back(
                {entry.id, std::nullopt, true,
                 uiText(title + "的尾音交疊須短於前後兩首。",
                        "The tail overlap of " + title + " must be shorter than both songs it joins.")});
        const auto timecodeFrames =
            (length * project.timecodeFPS + project.sampleRate - 1) / project.sampleRate;
        const Block block{entry.timecodeStartFrame, entry.timecodeStartFrame + timecodeFrames};
        bool collides = block.end > project.timecodeFPS * 86400;
        for (const auto& earlier : claimed) collides = collides || block.overlaps(earlier);
        if (collides)
            problems.push_back(
                {entry.id, std::nullopt, true,
                 uiText(title + "的timecode區段重疊或超出24小時。",
                        "The timecode block of " + title + " overlaps another or runs past 24 hours.")});
        claimed.push_back(block);
        previousLength = length;
    }
    if (problems.empty()) {
        // The export's own scheduling has the last word: a show this check passes must export.
        try {
            schedule(show);
        } catch (const std::exception& refused) {
            problems.push_back({std::nullopt, std::nullopt, true, refused.what()});
        }
    }
    return problems;
}

}  // namespace oravi::Velmora
