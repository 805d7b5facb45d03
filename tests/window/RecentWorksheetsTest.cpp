// The recent worksheets in the settings file: any path survives the one INI line, the newest comes
// first, and a value the program did not write opens nothing.
#include <gtest/gtest.h>

#include "FakeServices.h"
#include "app/window/RecentWorksheets.h"
#include "base/UserDefaults.h"

namespace oravi::test {
namespace {

namespace fs = std::filesystem;

TEST(RecentWorksheets, AnyPathComesBackAsItWas) {
    PrivateSettings settings;
    const std::vector<fs::path> odd{
        "/shows/a|b.json",         "/shows/new\nline.json",      "/shows/100% sure.json",
        "/shows/=[General]=.json", "/shows/\xff\xfe latin.json", "/shows/演出 「夜」.json"};
    for (auto it = odd.rbegin(); it != odd.rend(); ++it) RecentWorksheets::add(*it);
    EXPECT_EQ(RecentWorksheets::list(), odd);
    // The language setting beside it is untouched.
    EXPECT_EQ(UserDefaults::string("showLanguage"), "en");
}

TEST(RecentWorksheets, NewestFirstWithoutRepeatsAndAtMostTheLimit) {
    PrivateSettings settings;
    for (int i = 0; i < 12; ++i) RecentWorksheets::add("/shows/" + std::to_string(i) + ".json");
    RecentWorksheets::add("/shows/9.json");
    const auto list = RecentWorksheets::list();
    ASSERT_EQ(list.size(), RecentWorksheets::limit);
    EXPECT_EQ(list[0], "/shows/9.json");
    EXPECT_EQ(list[1], "/shows/11.json");
    EXPECT_EQ(std::count(list.begin(), list.end(), fs::path("/shows/9.json")), 1);
    RecentWorksheets::clear();
    EXPECT_TRUE(RecentWorksheets::list().empty());
}

TEST(RecentWorksheets, RelativeOrEmptyEntriesAreIgnored) {
    PrivateSettings settings;
    UserDefaults::setString("recentWorksheets", "relative.json||%2Fshows%2Fok.json|..%2Fup.json");
    EXPECT_EQ(RecentWorksheets::list(), std::vector<fs::path>{"/shows/ok.json"});
}

}  // namespace
}  // namespace oravi::test
