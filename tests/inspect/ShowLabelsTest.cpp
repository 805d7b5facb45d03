/*
 * Checks that ShowLabels::placement and ShowLabels::tempoSource turn their fixed zh keys into
 * English text only when the language is en. Any other text, such as a file name, is returned
 * unchanged, and under zh the keys themselves come back.
 */
#include <gtest/gtest.h>

#include "inspect/ShowLabels.h"
#include "support/Environment.h"

namespace oravi {
namespace {

TEST(ShowLabels, TranslateKnownKeysInEnglishOnly) {
    {
        test::ScopedLanguage zh("zh");
        EXPECT_EQ(ShowLabels::placement("人工指定"), "人工指定");
        EXPECT_EQ(ShowLabels::tempoSource("工作單事件"), "工作單事件");
    }
    test::ScopedLanguage en("en");
    EXPECT_EQ(ShowLabels::placement("起點待確認"), "start not confirmed");
    EXPECT_EQ(ShowLabels::placement("人工指定"), "set manually");
    EXPECT_EQ(ShowLabels::placement("BWF時間戳"), "BWF timestamp");
    EXPECT_EQ(ShowLabels::placement("已確認共同起點"), "confirmed common start");
    EXPECT_EQ(ShowLabels::placement("讀取失敗"), "could not be read");
    EXPECT_EQ(ShowLabels::placement("kick.wav"), "kick.wav");
    EXPECT_EQ(ShowLabels::tempoSource("未設定"), "not set");
    EXPECT_EQ(ShowLabels::tempoSource("工作單事件"), "worksheet events");
    EXPECT_EQ(ShowLabels::tempoSource("tempo.mid"), "tempo.mid");
}

}  // namespace
}  // namespace oravi
