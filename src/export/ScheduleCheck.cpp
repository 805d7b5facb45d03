/*
 * Gathers every reason the export would refuse a show without stopping at the first one. A project
 * that fails validation yields that single failure. Otherwise each entry adds any failure to find
 * its scan, then its scan problems tied to a stem where possible, then the rule breaks from one
 * shared SetlistRules. Only when nothing was found does it run schedule itself, to catch anything
 * the per-entry checks missed.
 */
#include "export/ScheduleCheck.h"

#include "base/Messages.h"
#include "export/Schedule.h"
#include "inspect/ShowLabels.h"
#include "model/Validation.h"

namespace oravi::Velmora {

namespace {

// The stem a scan problem belongs to: inspection writes a stem's problems as "<source name> · ...".
std::optional<std::string> stemOf(const RevisionScan& scan, const std::string& problem) {
    // Takes the first stem whose source name, followed by " · ", starts the problem text.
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
        // Returned alone, because entries are not checked against a project that fails validation.
        return {{std::nullopt, std::nullopt, true, invalid.what()}};
    }
    SetlistRules rules(project);
    for (const auto& entry : project.setlist) {
        const RevisionScan* scan = nullptr;
        try {
            scan = &show.scan(entry);
        } catch (const std::exception& missing) {
            problems.push_back({entry.id, std::nullopt, false, missing.what()});
            // Skipped without being placed, so the next entry's overlap is measured against the
            // last placed entry.
            continue;
        }
        for (const auto& problem : scan->problems)
            problems.push_back({entry.id, stemOf(*scan, problem), false, ShowLabels::shown(problem)});
        const auto title = show.title(entry.song);
        for (auto& broken : rules.place(entry, title, scan->songFrames))
            problems.push_back({entry.id, std::nullopt, true, std::move(broken)});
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
