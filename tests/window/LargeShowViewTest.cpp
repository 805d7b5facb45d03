// A 500-song generated show in the window: loading, scrolling the setlist, selecting songs and
// moving them must not hold the interface up. A timer that should fire every 5 ms records the longest gap
// between its ticks while each step runs; the gap is how long the window could not answer.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <iostream>

#include "EventLoopHold.h"
#include "FiveHundredSongShow.h"
#include "WindowViewFixture.h"
#include "support/TempDir.h"

namespace oravi::test {
namespace {

TEST_F(WindowView, AFiveHundredSongShowLoadsScrollsAndSelectsWithoutHoldingTheWindow) {
    TempDir folder;
    ASSERT_NO_FATAL_FAILURE(generateFiveHundredSongShow(folder.path()));

    const auto loading = longestHold(
        [&] {
            model.load(folder / "show" / "show.json");
            ASSERT_TRUE(waitUntilIdle(model));
        },
        true);
    ASSERT_TRUE(model.show()) << model.error().value_or("");
    ASSERT_EQ(model.show()->project.setlist.size(), 500u);
    auto* list = window.findChild<QListWidget*>();
    auto* bar = list->verticalScrollBar();
    qint64 scrolling = 0;
    for (int value = 0; value <= bar->maximum(); value += std::max(1, bar->pageStep()))
        scrolling = std::max(scrolling, longestHold([&] { bar->setValue(value); }));
    list->setFocus();
    qint64 selecting = 0;
    for (int i = 0; i < 20; ++i)
        selecting = std::max(selecting, longestHold([&] { QTest::keyClick(list, Qt::Key_Down); }));
    // Moving a song from the keyboard, and taking the move back.
    qint64 moving = 0;
    for (int i = 0; i < 5; ++i) {
        moving = std::max(moving, longestHold([&] { QTest::keyClick(list, Qt::Key_Down, Qt::AltModifier); }));
        moving =
            std::max(moving, longestHold([&] { QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier); }));
    }
    std::cout << "500 songs: longest hold while loading " << loading << " ms, scrolling " << scrolling
              << " ms, selecting " << selecting << " ms, moving and undoing " << moving << " ms\n";
    // Generous bounds for a loaded CI machine (and the sanitizers); the figures above are the measure.
    EXPECT_LT(loading, 500);
    EXPECT_LT(scrolling, 500);
    EXPECT_LT(selecting, 500);
    EXPECT_LT(moving, 500);
    EXPECT_EQ(list->currentRow(), 20);
    EXPECT_FALSE(model.unsaved()) << "every move was taken back";
}

}  // namespace
}  // namespace oravi::test
