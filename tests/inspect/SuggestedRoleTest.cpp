#include <gtest/gtest.h>

#include "inspect/SuggestedRole.h"

namespace oravi {
namespace {

using Destination = ShowProject::Destination;

struct RoleCase {
    std::string name;  // file name without extension
    std::vector<std::string> roles;
    std::string expected;
};

void PrintTo(const RoleCase& c, std::ostream* out) { *out << '"' << c.name << '"'; }

class SuggestedRole : public ::testing::TestWithParam<RoleCase> {};

TEST_P(SuggestedRole, OneMatchingPatchRowDecides) {
    std::vector<ShowProject::Patch> patch;
    std::int64_t port = 1;
    for (const auto& role : GetParam().roles) patch.push_back({role, Destination::foh, {port++}});
    EXPECT_EQ(Velmora::suggestedRole(GetParam().name, patch), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Names, SuggestedRole,
    ::testing::Values(
        // Tokens 01, kick, drum: "drum" is a drums keyword.
        RoleCase{"01 Kick_Drum", {"drums", "bass"}, "drums"},
        // Two rows match: no suggestion.
        RoleCase{"Bass+Keys", {"bass", "keys"}, ""},
        // Letters of both scripts run together into one token that is no keyword.
        RoleCase{"主唱Lead", {"lead", "bass"}, ""}, RoleCase{"主唱 Lead", {"lead", "bass"}, "lead"},
        RoleCase{"主唱", {"lead"}, "lead"}, RoleCase{"鼓", {"drums", "bass"}, "drums"},
        RoleCase{"鼓組", {"drums"}, ""}, RoleCase{"貝斯-DI", {"bass", "drums"}, "bass"},
        // Digits are part of a token.
        RoleCase{"Drum2", {"drums"}, ""}, RoleCase{"drum 2", {"drums"}, "drums"},
        // Two keywords of one row still make one match.
        RoleCase{"LEAD VOCAL", {"lead", "bass"}, "lead"}, RoleCase{"Grand Piano L", {"keys"}, "keys"},
        RoleCase{"keyboard", {"keys"}, ""},
        // A role outside the keyword table matches only itself as a token.
        RoleCase{"Synth Pad", {"synth", "pad"}, ""}, RoleCase{"Synth Lead", {"synth", "bass"}, "synth"},
        // Any character that is not a letter or number separates.
        RoleCase{"bass\u2014di", {"bass"}, "bass"}, RoleCase{"Guide.Click", {"guide", "click"}, ""},
        RoleCase{"timecode", {"ltc", "click"}, "ltc"}, RoleCase{"", {"drums"}, ""},
        RoleCase{"kick", {"drums"}, ""}));

TEST(SuggestedRoleRows, ARoleInTwoRowsCountsTwiceAndSuggestsNothing) {
    const std::vector<ShowProject::Patch> patch{{"bass", Destination::foh, {1}},
                                                {"bass", Destination::iem, {2}}};
    EXPECT_EQ(Velmora::suggestedRole("Bass", patch), "");
}

TEST(SuggestedRoleRows, ARoleWithCapitalsNeverEqualsALowerCasedToken) {
    const std::vector<ShowProject::Patch> patch{{"Synth", Destination::foh, {1}}};
    EXPECT_EQ(Velmora::suggestedRole("Synth", patch), "");
}

}  // namespace
}  // namespace oravi
