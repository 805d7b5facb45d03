/*
 * Runs levels. It loads the show, applies overrides from the third operand on, and measures every
 * stem of the resulting revisions, plus the worksheet's own revision for each entry an override
 * changed. It prints a line per stem and a per-song line naming the loudest and quietest stems. An
 * overridden entry also gets a line of loudness moves against its worksheet revision, and a
 * warning total comes last.
 */
#include <algorithm>
#include <cstdio>

#include "app/cli/Commands.h"
#include "app/cli/RevisionOverrides.h"
#include "app/cli/ShowSource.h"
#include "base/Messages.h"
#include "levels/LevelWarnings.h"
#include "levels/LoudnessMoves.h"
#include "levels/RevisionLevels.h"

namespace oravi::commands {

namespace {

std::string roleLabel(const Stem& stem) {
    return stem.role.empty() ? uiText("未辨識角色", "unknown role") : stem.role;
}

// "drums -14.2 LUFS": how the per-song line names a stem.
std::string loudnessOf(const Stem& stem, const StemLevels& levels) {
    return roleLabel(stem) + " " + decibelText(levels.integratedLoudness) + " LUFS";
}

std::string join(const std::vector<std::string>& parts, const std::string& separator) {
    std::string text;
    // The separator goes only between parts: {"a","b"} with ", " gives "a, b", and an empty list
    // gives "". While the text is still empty, an empty first part leaves no separator before the
    // next part.
    for (const auto& part : parts) text += (text.empty() ? "" : separator) + part;
    return text;
}

// The stem's line; adds its warnings to `warnings`.
std::string stemLine(const std::string& entryID, const Stem& stem, const std::optional<StemLevels>& levels,
                     std::size_t& warnings) {
    auto line = entryID + " " + roleLabel(stem) + " · " + stem.sourceName + " · ";
    // A stem with no measurement at all counts as exactly one warning.
    if (!levels) {
        ++warnings;
        return line + unmeasuredWarning();
    }
    // Values computed from samples that are not numbers are not shown at all, and a stem too short
    // for a loudness reading shows only its peaks.
    std::vector<std::string> parts;
    if (hasReading(*levels)) {
        // A stem that is too short keeps its two peak readings but drops LUFS and LRA.
        if (!levels->tooShort)
            parts.insert(parts.end(), {decibelText(levels->integratedLoudness) + " LUFS",
                                       "LRA " + decibelText(levels->loudnessRange) + " LU"});
        parts.insert(parts.end(),
                     {decibelText(levels->truePeak) + " dBTP", decibelText(levels->samplePeak) + " dBFS"});
    }
    const auto found = levelWarnings(*levels);
    // Each warning text adds one to the total and follows the readings on the same line.
    warnings += found.size();
    parts.insert(parts.end(), found.begin(), found.end());
    return line + join(parts, " · ");
}

// The loudest and the quietest stem of a song, among those with a loudness at all.
std::string songLine(const std::string& heading, const RevisionScan& scan, const RevisionLevels& levels) {
    std::optional<std::size_t> loudest;
    std::optional<std::size_t> quietest;
    for (std::size_t i = 0; i < scan.stems.size(); ++i) {
        // Stems with no levels or no loudness are skipped. On a tie the earlier stem stays, since
        // only a strictly louder or quieter value replaces it.
        if (!levels[i] || !hasLoudness(*levels[i])) continue;
        const auto loudness = levels[i]->integratedLoudness;
        if (!loudest || loudness > levels[*loudest]->integratedLoudness) loudest = i;
        if (!quietest || loudness < levels[*quietest]->integratedLoudness) quietest = i;
    }
    // Loudest and quietest are always set together, so testing one covers both.
    if (!loudest) return heading + uiText("沒有可比較響度的分軌", "no stem has a loudness to compare");
    const auto high = loudnessOf(scan.stems[*loudest], *levels[*loudest]);
    const auto low = loudnessOf(scan.stems[*quietest], *levels[*quietest]);
    return heading + uiText("最響 " + high + "，最輕 " + low, "loudest " + high + ", quietest " + low);
}

}  // namespace

void levels(const std::vector<std::string>& arguments, Console& console) {
    auto show = loadSource(arguments, console);
    // This copy is taken before the overrides; since overrides change only revisions, index i
    // names the same entry in both lists.
    const auto worksheetSetlist = show.project.setlist;
    applyOverrides(show, arguments, 2);

    // The setlist's revisions first, then, for every entry an override switched, the worksheet's
    // own revision, so the moves of the new one can be told.
    const auto& setlist = show.project.setlist;
    std::vector<const RevisionScan*> revisions;
    revisions.reserve(setlist.size());
    // The first setlist.size() scans follow the setlist in order, so revisions[i] matches
    // setlist[i] in the print loop below.
    for (const auto& entry : setlist) revisions.push_back(&show.scan(entry));
    std::vector<std::pair<std::size_t, std::size_t>> comparisons;  // setlist index, revisions index
    for (std::size_t i = 0; i < setlist.size(); ++i)
        if (setlist[i].revision != worksheetSetlist[i].revision) {
            // This records where the worksheet's scan will sit; an override on the second of three
            // entries gives (1, 3).
            comparisons.emplace_back(i, revisions.size());
            revisions.push_back(&show.scan(worksheetSetlist[i]));
        }
    // The results are indexed like revisions, and inside each revision like its scan's stems.
    const auto measured = Velmora::measureLevels(revisions, &console);

    std::size_t warnings = 0;
    for (std::size_t i = 0; i < setlist.size(); ++i) {
        const auto& entry = setlist[i];
        const auto& scan = *revisions[i];
        for (std::size_t s = 0; s < scan.stems.size(); ++s)
            console.printLine(stemLine(entry.id, scan.stems[s], measured[i][s], warnings));
        console.printLine(songLine(
            entry.id + " " + show.title(entry.song) + " / " + scan.revision.title + ": ", scan, measured[i]));
        // There is at most one comparison per entry, as each index is added only once.
        const auto comparison = std::find_if(comparisons.begin(), comparisons.end(),
                                             [&](const auto& pair) { return pair.first == i; });
        if (comparison == comparisons.end()) continue;
        const auto& before = *revisions[comparison->second];
        const auto moves = loudnessMoves(scan, measured[i], before, measured[comparison->second]);
        const auto heading =
            entry.id + " " +
            uiText("對照" + before.revision.title + "：", "against " + before.revision.title + ": ");
        char limit[32];
        // %g drops trailing zeros, so a bound of 1.5 prints "1.5 LU" and 2 prints "2 LU".
        std::snprintf(limit, sizeof limit, "%g LU", loudnessMoveBound);
        console.printLine(heading + (moves.empty() ? uiText("各角色響度變化都不超過" + std::string(limit),
                                                            "no role moved more than " + std::string(limit))
                                                   : join(moves, uiText("，", ", "))));
    }
    const auto count = std::to_string(warnings);
    // The English text uses the singular only for exactly one warning; the Chinese text has a
    // single form.
    console.printLine(
        uiText("共" + count + "個警告。", count + (warnings == 1 ? " warning." : " warnings.")));
}

}  // namespace oravi::commands
