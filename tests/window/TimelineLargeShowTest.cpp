// The timeline of a 500-song generated show: drawing it, scrolling along it and selecting songs on it
// must not hold the window up. A timer that should fire every 5 ms records the longest gap between
// its ticks while each step runs.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <iostream>

#include "EventLoopHold.h"
#include "FiveHundredSongShow.h"
#include "WindowViewFixture.h"
#include "app/window/ShowTimeline.h"
#include "support/TempDir.h"

namespace oravi::test {
namespace {

// Microseconds for one full repaint of the timeline's visible part, the best of a few.
qint64 paintMicroseconds(TimelineCanvas& canvas) {
    qint64 best = -1;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer clock;
        clock.start();
        canvas.viewport()->repaint();
        const auto spent = clock.nsecsElapsed() / 1000;
        best = best < 0 ? spent : std::min(best, spent);
    }
    return best;
}

TEST_F(WindowView, TheTimelineOfAFiveHundredSongShowDrawsScrollsAndSelectsWithoutHoldingTheWindow) {
    TempDir folder;
    ASSERT_NO_FATAL_FAILURE(generateFiveHundredSongShow(folder.path()));
    model.load(folder / "show" / "show.json");
    ASSERT_TRUE(waitUntilIdle(model));
    ASSERT_TRUE(model.show()) << model.error().value_or("");
    auto* canvas = window.findChild<ShowTimeline*>()->canvas();
    ASSERT_EQ(canvas->plan().blocks.size(), 500u);

    // What the timeline adds to every change the window draws, next to the whole window's redraw.
    const auto refreshMilliseconds = [](const std::function<void()>& refresh) {
        QElapsedTimer clock;
        clock.start();
        refresh();
        return clock.nsecsElapsed() / 1.0e6;
    };
    const auto timelineRefresh = refreshMilliseconds([&] { window.findChild<ShowTimeline*>()->refresh(); });
    const auto windowRefresh = refreshMilliseconds([&] { window.refresh(); });
    QElapsedTimer planning;
    planning.start();
    const auto plan = planTimeline(*model.show(), model.problems());
    const auto planMilliseconds = planning.nsecsElapsed() / 1.0e6;
    const auto wholeShow = paintMicroseconds(*canvas);
    screenshot(window, "timeline-500-songs");
    canvas->zoom(1000);
    const auto zoomedIn = paintMicroseconds(*canvas);
    screenshot(window, "timeline-500-songs-zoomed");

    auto* bar = canvas->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    qint64 scrolling = 0;
    for (int value = 0; value <= bar->maximum(); value += std::max(1, bar->maximum() / 25))
        scrolling = std::max(scrolling, longestHold([&] {
                                 bar->setValue(value);
                                 canvas->viewport()->repaint();
                             }));
    qint64 selecting = 0;
    for (const std::size_t index : {250u, 0u, 499u, 3u}) {
        // Chosen in the setlist, then clicked where the timeline has brought it.
        auto* list = window.findChild<QListWidget*>();
        selecting = std::max(selecting, longestHold([&] { list->setCurrentRow(static_cast<int>(index)); }));
        const auto rect = canvas->geometry().blockRect(plan.blocks[index]);
        const auto centre = canvas->toViewport(rect.x + rect.width / 2, rect.y + rect.height / 2).toPoint();
        ASSERT_TRUE(canvas->viewport()->rect().contains(centre)) << index;
        const std::size_t next = index == 499 ? 498 : index + 1;
        const auto nextRect = canvas->geometry().blockRect(plan.blocks[next]);
        const auto nextCentre =
            canvas->toViewport(nextRect.x + nextRect.width / 2, nextRect.y + nextRect.height / 2).toPoint();
        ASSERT_TRUE(canvas->viewport()->rect().contains(nextCentre)) << next;
        selecting = std::max(selecting, longestHold([&] {
                                 QTest::mouseClick(canvas->viewport(), Qt::LeftButton, {}, nextCentre);
                             }));
        EXPECT_EQ(model.selection(), plan.blocks[next].entryID);
        EXPECT_EQ(list->currentRow(), static_cast<int>(next));
    }
    std::cout << "500-song timeline: refresh " << timelineRefresh << " ms (window " << windowRefresh
              << " ms), plan " << planMilliseconds << " ms, paint " << wholeShow << " us whole show, "
              << zoomedIn << " us zoomed in; longest hold scrolling " << scrolling << " ms, selecting "
              << selecting << " ms\n";
    // Generous bounds for a loaded CI machine (and the sanitizers); the figures above are the measure.
    EXPECT_LT(scrolling, 500);
    EXPECT_LT(selecting, 500);
}

}  // namespace
}  // namespace oravi::test
