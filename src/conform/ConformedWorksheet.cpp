/*
 * Builds the pieces of a conformed revision and the worksheet that holds it. conformedRevisionID
 * and conformedRevisionTitle name it from the show rate, conformedRevision copies the original
 * with its frame counts rescaled, and conformedWorksheet returns a copy of the project with that
 * revision inserted and the setlist pointed at it, leaving the given project as it was.
 */
#include "conform/ConformedWorksheet.h"

#include <algorithm>
#include <cstdio>

#include "base/Messages.h"
#include "conform/StemConversion.h"

namespace oravi {

namespace {

// "48", "44.1", "88.2": the rate in kHz as people say it.
std::string kilohertz(std::int64_t rate, char point) {
    auto text = std::to_string(rate / 1000);
    // The remainder is printed as three digits and its trailing zeros dropped: 44100 gives "44"
    // and "100" becomes "1", so "44.1"; 22050 gives "22.05"; 48000 has no remainder and stays
    // "48".
    if (const auto rest = rate % 1000; rest != 0) {
        char digits[8];
        std::snprintf(digits, sizeof digits, "%03d", static_cast<int>(rest));
        std::string decimals = digits;
        while (decimals.ends_with('0')) decimals.pop_back();
        text += point + decimals;
    }
    return text;
}

}  // namespace

std::string conformedRevisionID(const ShowProject::Song& song, const std::string& revisionID,
                                std::int64_t showRate, bool rateChanged) {
    auto base = revisionID;
    base += rateChanged ? std::string("-").append(kilohertz(showRate, '-')).append("k")
                        : std::string("-conformed");
    const auto taken = [&](const std::string& id) {
        return std::any_of(song.revisions.begin(), song.revisions.end(),
                           [&](const auto& revision) { return revision.id == id; });
    };
    auto id = base;
    // Tries base, then base-2, base-3 and so on against this song's revision IDs only, so a taken
    // "album-48k" gives "album-48k-2".
    for (int n = 2; taken(id); ++n) id = base + "-" + std::to_string(n);
    return id;
}

std::string conformedRevisionTitle(const std::string& title, std::int64_t showRate, bool rateChanged) {
    if (rateChanged) return title + " (" + kilohertz(showRate, '.') + " kHz)";
    return title + uiText("（已轉換格式）", " (conformed)");
}

ShowProject::Revision conformedRevision(const ShowProject::Revision& original, std::string id,
                                        std::string title, std::string folder, std::int64_t fromRate,
                                        std::int64_t toRate) {
    auto revision = original;
    revision.id = std::move(id);
    revision.title = std::move(title);
    revision.folder = std::move(folder);
    // Each optional frame count is rescaled only when present; tempo, MIDI and cue fields keep the
    // values copied from the original.
    if (revision.bwfOrigin) revision.bwfOrigin = scaledFrames(*revision.bwfOrigin, fromRate, toRate);
    if (revision.lengthFrames) revision.lengthFrames = scaledFrames(*revision.lengthFrames, fromRate, toRate);
    if (revision.stems)
        for (auto& [name, placement] : *revision.stems)
            if (placement.frames) placement.frames = scaledFrames(*placement.frames, fromRate, toRate);
    return revision;
}

ShowProject conformedWorksheet(const ShowProject& project, const std::string& songID,
                               const std::string& revisionID, const ShowProject::Revision& revision) {
    auto result = project;
    for (auto& song : result.songs) {
        if (song.id != songID) continue;
        const auto at = std::find_if(song.revisions.begin(), song.revisions.end(),
                                     [&](const auto& candidate) { return candidate.id == revisionID; });
        // Inserting right after the conformed revision keeps the rest of the song's revision
        // order; at is not used again after the insert.
        if (at != song.revisions.end()) song.revisions.insert(at + 1, revision);
    }
    for (auto& entry : result.setlist)
        if (entry.song == songID && entry.revision == revisionID) entry.revision = revision.id;
    return result;
}

}  // namespace oravi
