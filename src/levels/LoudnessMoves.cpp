/*
 * Compares integrated loudness role by role between two revisions: each role's readings are
 * gathered in stem order, with empty entries for stems without a loudness, then paired by position
 * and reported when they moved beyond the bound.
 */
#include "levels/LoudnessMoves.h"

#include <cmath>
#include <cstdio>
#include <set>

#include "levels/LevelWarnings.h"

namespace oravi {

namespace {

// The measured, non-silent loudness of every stem with `role`, in stem order; absent entries kept.
std::vector<std::optional<double>> loudnessOf(const std::string& role, const RevisionScan& scan,
                                              const RevisionLevels& levels) {
    std::vector<std::optional<double>> result;
    for (std::size_t i = 0; i < scan.stems.size(); ++i) {
        if (scan.stems[i].role != role) continue;
        // The levels may be fewer than the stems or hold empty entries; both count as no reading.
        const bool loud = i < levels.size() && levels[i] && hasLoudness(*levels[i]);
        result.push_back(loud ? std::optional(levels[i]->integratedLoudness) : std::nullopt);
    }
    return result;
}

}  // namespace

std::vector<std::string> loudnessMoves(const RevisionScan& now, const RevisionLevels& nowLevels,
                                       const RevisionScan& before, const RevisionLevels& beforeLevels) {
    std::set<std::string> roles;
    for (const auto& stem : now.stems)
        if (!stem.role.empty()) roles.insert(stem.role);
    std::vector<std::string> lines;
    for (const auto& role : roles) {
        const auto after = loudnessOf(role, now, nowLevels);
        const auto earlier = loudnessOf(role, before, beforeLevels);
        // Different counts leave no positional pairing, so the role is skipped; a role absent
        // before has zero entries and is skipped this way.
        if (after.size() != earlier.size()) continue;
        for (std::size_t i = 0; i < after.size(); ++i) {
            if (!after[i] || !earlier[i]) continue;
            const auto move = *after[i] - *earlier[i];
            if (std::abs(move) <= loudnessMoveBound) continue;
            char text[32];
            // The sign is always printed: 6.14 gives "+6.1", -2.0 gives "-2.0".
            std::snprintf(text, sizeof text, "%+.1f", move);
            lines.push_back(role + " " + text + " LU");
        }
    }
    return lines;
}

}  // namespace oravi
