/*
 * Checks loudnessMoves, which compares the integrated loudness of stems in two revisions by role
 * and lists the roles that moved by more than 1 LU. Each case describes both revisions as role and
 * loudness pairs. fill turns these into a scan and a level list of equal length, with an empty
 * level for a stem that was not measured.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "levels/LoudnessMoves.h"

namespace oravi {
namespace {

struct Measured {
    std::string role;
    std::optional<double> loudness;  // absent: not measured
};

// Keeps scan.stems and levels aligned by index: every entry adds one stem carrying only its role,
// plus one level slot that is empty when no loudness is given.
void fill(const std::vector<Measured>& stems, RevisionScan& scan, RevisionLevels& levels) {
    for (const auto& m : stems) {
        Stem stem;
        stem.role = m.role;
        scan.stems.push_back(stem);
        if (!m.loudness) {
            levels.push_back(std::nullopt);
            continue;
        }
        StemLevels measured;
        measured.integratedLoudness = *m.loudness;
        levels.push_back(measured);
    }
}

struct MoveCase {
    std::string name;
    std::vector<Measured> before;
    std::vector<Measured> now;
    std::vector<std::string> lines;
};

class Moves : public ::testing::TestWithParam<MoveCase> {};

TEST_P(Moves, NameRolesThatMovedMoreThanOneLU) {
    RevisionScan before, now;
    RevisionLevels beforeLevels, nowLevels;
    fill(GetParam().before, before, beforeLevels);
    fill(GetParam().now, now, nowLevels);
    EXPECT_EQ(loudnessMoves(now, nowLevels, before, beforeLevels), GetParam().lines);
}

// Bass moves from -18 to -11.9, which is +6.1 LU, and keys from -20 to -22.25, shown as -2.2.
// Drums move only 0.5 LU and are left out. A move of exactly 1 LU, an empty role, a role on one
// side only, a silent or unmeasured side, and a role with different stem counts all give no line.
INSTANTIATE_TEST_SUITE_P(
    Cases, Moves,
    ::testing::Values(
        MoveCase{"upAndDownInRoleOrder",
                 {{"keys", -20.0}, {"bass", -18.0}, {"drums", -15.0}},
                 {{"bass", -11.9}, {"drums", -15.5}, {"keys", -22.25}},
                 {"bass +6.1 LU", "keys -2.2 LU"}},
        MoveCase{"exactlyOneLUIsNoMove", {{"bass", -18.0}}, {{"bass", -17.0}}, {}},
        MoveCase{"roleInOnlyOneRevision", {{"bass", -18.0}}, {{"bass", -18.0}, {"guide", -10.0}}, {}},
        MoveCase{"unknownRoleLeftOut", {{"", -30.0}}, {{"", -10.0}}, {}},
        MoveCase{"silentOrUnmeasuredSideHasNoLoudness",
                 {{"bass", -HUGE_VAL}, {"keys", std::nullopt}},
                 {{"bass", -20.0}, {"keys", -20.0}},
                 {}},
        MoveCase{"sameCountPairedInOrder",
                 {{"bgv", -20.0}, {"bgv", -30.0}},
                 {{"bgv", -20.5}, {"bgv", -25.0}},
                 {"bgv +5.0 LU"}},
        MoveCase{"differentCountsNotPaired", {{"bgv", -20.0}}, {{"bgv", -10.0}, {"bgv", -10.0}}, {}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace oravi
