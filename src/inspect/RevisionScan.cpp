/*
 * Compares two scans of one song and turns what differs into display lines. Stems are matched by
 * role across both scans; then the tempo map, the song length from comparableFrames, and the cues
 * are compared. Each line starts with a mark: "+" for a role only in this scan, "−" for a role
 * only in the other, "~" for a change, and "?" where a value is unknown on either side.
 */
#include "inspect/RevisionScan.h"

#include <set>

#include "base/Messages.h"

namespace oravi {

// Without a worksheet length, the length came from stem ends, so it is trusted only when every
// stem's start is known. For example, one unplaced stem among three makes it absent. A songFrames
// of 0 is absent too.
std::optional<std::int64_t> RevisionScan::comparableFrames() const {
    if (!revision.lengthFrames) {
        if (stems.empty()) return std::nullopt;
        for (const auto& stem : stems)
            if (!stem.startFrame) return std::nullopt;
    }
    if (songFrames > 0) return songFrames;
    return std::nullopt;
}

namespace {

std::vector<const Stem*> withRole(const std::vector<Stem>& stems, const std::string& role) {
    std::vector<const Stem*> found;
    for (const auto& stem : stems)
        if (stem.role == role) found.push_back(&stem);
    return found;
}

// True only when a value known on both sides differs; a frame count of 0 counts as unknown here.
bool knownAndDifferent(const Stem& a, const Stem& b) {
    return (a.sha256 && b.sha256 && *a.sha256 != *b.sha256) ||
           (a.startFrame && b.startFrame && *a.startFrame != *b.startFrame) ||
           (a.frames >= 1 && b.frames >= 1 && a.frames != b.frames);
}

bool partlyUnknown(const Stem& a, const Stem& b) {
    return !a.sha256 || !b.sha256 || !a.startFrame || !b.startFrame;
}

}  // namespace

std::vector<std::string> RevisionScan::differences(const RevisionScan& other) const {
    std::vector<std::string> lines;
    if (stems.empty() || other.stems.empty()) {
        lines.push_back(uiText("? 分軌無法比對", "? stems cannot be compared"));
    } else {
        // A std::set unites the roles of both scans, so each role appears once and the lines
        // follow role-name order.
        std::set<std::string> roles;
        for (const auto& stem : stems) roles.insert(stem.role);
        for (const auto& stem : other.stems) roles.insert(stem.role);
        for (const auto& role : roles) {
            const auto label = role.empty() ? uiText("未辨識角色", "unknown role") : role;
            const auto before = withRole(other.stems, role);
            const auto after = withRole(stems, role);
            if (before.empty()) {
                lines.push_back("+ " + label);
            } else if (after.empty()) {
                lines.push_back("\u2212 " + label);
            } else if (before.size() != after.size()) {
                lines.push_back("~ " + label);
            } else {
                bool changed = false;
                bool unknown = false;
                // With equal counts, stems are paired by position, which withRole keeps in
                // folder-listing order. A known change outranks an unknown, and a fully known,
                // equal role adds no line.
                for (std::size_t i = 0; i < before.size(); ++i) {
                    changed = changed || knownAndDifferent(*before[i], *after[i]);
                    unknown = unknown || partlyUnknown(*before[i], *after[i]);
                }
                if (changed) {
                    lines.push_back("~ " + label);
                } else if (unknown) {
                    lines.push_back(uiText("? " + label + "無法比對", "? " + label + " cannot be compared"));
                }
            }
        }
    }
    if (tempo && other.tempo) {
        if (!(*tempo == *other.tempo)) lines.push_back(uiText("~ Tempo／拍號", "~ tempo/meter"));
    } else {
        lines.push_back(uiText("? Tempo／拍號無法比對", "? tempo/meter cannot be compared"));
    }
    const auto length = comparableFrames();
    const auto otherLength = other.comparableFrames();
    if (!length || !otherLength) {
        lines.push_back(uiText("? 歌曲長度無法比對", "? song length cannot be compared"));
    } else if (*length != *otherLength) {
        lines.push_back(uiText("~ 歌曲長度", "~ song length"));
    }
    if (revision.cues != other.revision.cues) lines.push_back("~ Cue");
    return lines;
}

}  // namespace oravi
