/*
 * Compares one song's files between two loaded packages by the digests their manifests keep under
 * each file's media path. The song is looked up by id in each setlist, and its roles are its stems
 * in manifest order plus the click. Each role with a file in the new package is classed against
 * the earlier digest, then roles only the earlier song had are listed as removed. describe gives
 * the word the texts show for each kind.
 */
#include "StemChanges.h"

#include <algorithm>
#include <optional>

#include "ShowHandoff.h"
#include "package/PackageLayout.h"

namespace corvane {

using oravi::ShowManifest;

namespace {

// A linear search by id: the first entry with that id wins, and null means that setlist has no
// such song.
const ShowManifest::Entry* find(const ShowManifest& manifest, const std::string& entry) {
    for (const auto& song : manifest.setlist)
        if (song.id() == entry) return &song;
    return nullptr;
}

std::vector<std::string> roles(const ShowManifest::Entry& song) {
    std::vector<std::string> list;
    for (const auto& stem : song.stems) list.push_back(stem.role);
    // The click role is always listed, even for a song with no stems.
    list.emplace_back(oravi::PackageLayout::clickRole);
    return list;
}

// A role whose file has no media key yields nullopt, so it counts as absent on that side.
std::optional<std::string> digest(const ShowManifest& manifest, const ShowManifest::Entry& song,
                                  const std::string& role) {
    const auto found = manifest.media.find(mediaPath(song, role));
    if (found == manifest.media.end()) return std::nullopt;
    return found->second;
}

}  // namespace

std::vector<StemChange> stemChanges(const oravi::PlaybackTimeline& current,
                                    const oravi::PlaybackTimeline& earlier, const std::string& entry) {
    const auto* now = find(current.manifest, entry);
    const auto* before = find(earlier.manifest, entry);
    std::vector<StemChange> changes;
    // A song missing from the new package gives an empty list, even when the earlier package had
    // it.
    if (!now) return changes;
    for (const auto& role : roles(*now)) {
        const auto fresh = digest(current.manifest, *now, role);
        // A role without a file in the new package is skipped here and, being in the new role
        // list, is not reported as removed either.
        if (!fresh) continue;
        const auto old = before ? digest(earlier.manifest, *before, role) : std::nullopt;
        changes.push_back({role, !old             ? StemChange::Kind::added
                                 : *old == *fresh ? StemChange::Kind::unchanged
                                                  : StemChange::Kind::changed});
    }
    // Removed only when the earlier song had a digest for the role and the new song has no such
    // role at all.
    if (before) {
        const auto kept = roles(*now);
        for (const auto& role : roles(*before))
            if (std::find(kept.begin(), kept.end(), role) == kept.end() &&
                digest(earlier.manifest, *before, role))
                changes.push_back({role, StemChange::Kind::removed});
    }
    return changes;
}

std::string describe(StemChange::Kind kind) {
    switch (kind) {
        case StemChange::Kind::changed:
            return "changed";
        case StemChange::Kind::unchanged:
            return "unchanged";
        case StemChange::Kind::added:
            // The added kind is shown as "new".
            return "new";
        case StemChange::Kind::removed:
            return "removed";
    }
    // Reached only by a value outside the four kinds.
    return "";
}

}  // namespace corvane
