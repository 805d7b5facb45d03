/*
 * Tests how the show language is chosen. ORAVI_SHOW_LANG is read first, then the showLanguage
 * entry of the [General] section of the store under XDG_CONFIG_HOME. Only the exact text "en"
 * selects English. It also tests that ShowLanguage::Hold pins the language for its thread, and
 * that require throws a ShowError or passes a condition's own exception through.
 */
#include <gtest/gtest.h>

#include <thread>

#include "base/LanguageHold.h"
#include "base/Messages.h"
#include "base/UserDefaults.h"
#include "support/Environment.h"

namespace oravi {
namespace {

using test::ScopedEnv;
using test::TempDir;

struct LanguageCase {
    // std::nullopt leaves the variable unset. The case {"", "en", false} shows that a set but
    // empty variable still overrides a stored "en".
    std::optional<std::string> environment;
    std::optional<std::string> stored;
    bool english;
};

class LanguageChoice : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(LanguageChoice, EnvironmentFirstThenStoredDefaultExactEnOnly) {
    TempDir config;
    ScopedEnv xdg("XDG_CONFIG_HOME", config.path().string());
    ScopedEnv lang("ORAVI_SHOW_LANG", GetParam().environment);
    // Written through UserDefaults into the temporary config folder, so no real user setting is
    // touched.
    if (GetParam().stored) UserDefaults::setString("showLanguage", *GetParam().stored);
    EXPECT_EQ(ShowLanguage::english(), GetParam().english);
    // uiText returns its second argument in English and its first otherwise.
    EXPECT_EQ(uiText("中", "en"), GetParam().english ? "en" : "中");
}

INSTANTIATE_TEST_SUITE_P(
    Precedence, LanguageChoice,
    ::testing::Values(LanguageCase{std::nullopt, std::nullopt, false}, LanguageCase{std::nullopt, "en", true},
                      LanguageCase{std::nullopt, "zh", false}, LanguageCase{"zh", "en", false},
                      LanguageCase{"", "en", false}, LanguageCase{"en", "zh", true},
                      LanguageCase{"EN", std::nullopt, false}, LanguageCase{"en_US", std::nullopt, false},
                      LanguageCase{std::nullopt, "English", false}));

TEST(UserDefaults, ReadsTheStoreAfreshAndKeepsOtherSettings) {
    TempDir config;
    ScopedEnv xdg("XDG_CONFIG_HOME", config.path().string());
    ScopedEnv lang("ORAVI_SHOW_LANG", std::nullopt);
    // The entry sits under [Window], not [General], so it must not count.
    test::writeFile(config / "ORAVI" / "Velmora.conf", "[Window]\nshowLanguage=en\n[General]\nother=1\n");
    EXPECT_FALSE(ShowLanguage::english()) << "only [General] counts";
    UserDefaults::setString("showLanguage", "en");
    EXPECT_TRUE(ShowLanguage::english());
    UserDefaults::setString("showLanguage", "zh");
    EXPECT_FALSE(ShowLanguage::english());
    // setString rewrites the store but keeps the other section's entry and the unrelated key.
    const auto text = test::readFile(config / "ORAVI" / "Velmora.conf");
    EXPECT_NE(text.find("other=1"), std::string::npos);
    EXPECT_NE(text.find("[Window]\nshowLanguage=en"), std::string::npos);
}

TEST(LanguageHold, KeepsOneLanguageWhileItLivesAndLetsGoAfter) {
    TempDir config;
    ScopedEnv xdg("XDG_CONFIG_HOME", config.path().string());
    ScopedEnv lang("ORAVI_SHOW_LANG", std::nullopt);
    UserDefaults::setString("showLanguage", "en");
    {
        // Captures the language, here English, when it is constructed. The zh written next is not
        // seen while the hold lives.
        const ShowLanguage::Hold outer;
        UserDefaults::setString("showLanguage", "zh");
        EXPECT_EQ(uiText("中", "en"), "en");
        {
            const ShowLanguage::Hold inner;  // keeps the outer one's language
            EXPECT_TRUE(ShowLanguage::english());
        }
        EXPECT_TRUE(ShowLanguage::english()) << "the inner hold let go of nothing";
        // Another thread is not held.
        bool otherThread = true;
        // The new thread has no hold, so it reads the store and sees "zh".
        std::thread([&] { otherThread = ShowLanguage::english(); }).join();
        EXPECT_FALSE(otherThread);
    }
    // With the outer hold gone, the stored "zh" applies again.
    EXPECT_FALSE(ShowLanguage::english());
}

TEST(Require, FalseFailsWithTheMessageAndAFailingConditionPassesThrough) {
    EXPECT_NO_THROW(require(true, "never built"));
    try {
        // require also accepts a callable condition, which it calls.
        require([] { return false; }, "exact text");
        FAIL();
    } catch (const ShowError& error) {
        EXPECT_EQ(error.message(), "exact text");
        EXPECT_STREQ(error.what(), "exact text");
    }
    // An exception thrown by the condition arrives unchanged rather than as a ShowError.
    EXPECT_THROW(require([]() -> bool { throw std::runtime_error("inner"); }, "outer"), std::runtime_error);
}

}  // namespace
}  // namespace oravi
