/*
 * Runs inspect. For each setlist entry it prints the entry's id, song and revision title with the
 * stem and frame counts, then one indented line per problem the scan found. Finally it hands the
 * whole show to Velmora::schedule.
 */
#include "app/cli/Commands.h"
#include "app/cli/ShowSource.h"
#include "base/Messages.h"
#include "export/Schedule.h"
#include "inspect/ShowLabels.h"

namespace oravi::commands {

void inspect(const std::vector<std::string>& arguments, Console& console) {
    const auto show = loadSource(arguments, console);
    const auto prefix = uiText("  待修正 · ", "  To fix · ");
    for (const auto& entry : show.project.setlist) {
        const auto& scan = show.scan(entry);
        console.printLine(entry.id + " " + show.title(entry.song) + " / " + scan.revision.title + ": " +
                          std::to_string(scan.stems.size()) + " stems, " + std::to_string(scan.songFrames) +
                          " frames");
        for (const auto& problem : scan.problems) console.printLine(prefix + ShowLabels::shown(problem));
    }
    // This runs only after every line has been printed, and nothing it returns is used.
    Velmora::schedule(show);
}

}  // namespace oravi::commands
