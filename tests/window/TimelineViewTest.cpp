// The show's timeline in the window: its texts in both languages, a click on a block selecting the
// entry in the setlist too, the selected and the faulty entries drawn in their colours, and a
// selection out of view brought into it. Screenshots of the demo's and the tour's timeline.
#include <gtest/gtest.h>

#include <QHelpEvent>
#include <QImage>
#include <QScrollBar>
#include <QToolTip>

#include "TwoSongShows.h"
#include "WindowViewFixture.h"
#include "app/window/ShowTimeline.h"
#include "app/window/TimelineColours.h"
#include "export/Schedule.h"
#include "support/ShowFixture.h"

namespace oravi::test {
namespace {

class TimelineView : public WindowView {
protected:
    ShowTimeline* timeline() { return window.findChild<ShowTimeline*>(); }
    TimelineCanvas* canvas() { return timeline()->canvas(); }
    QListWidget* setlist() { return window.findChild<QListWidget*>(); }

    QRect blockOnScreen(std::size_t index) {
        const auto rect = canvas()->geometry().blockRect(canvas()->plan().blocks.at(index));
        const auto topLeft = canvas()->toViewport(rect.x, rect.y);
        return QRectF(topLeft, QSizeF(rect.width, rect.height)).toRect();
    }
    void click(std::size_t index) {
        const auto rect = blockOnScreen(index);
        ASSERT_TRUE(canvas()->viewport()->rect().contains(rect.center())) << index;
        QTest::mouseClick(canvas()->viewport(), Qt::LeftButton, {}, rect.center());
    }
    // The share of a block's pixels drawn in `colour`.
    double shareIn(std::size_t index, const QColor& colour) {
        const auto image = canvas()->viewport()->grab().toImage();
        const auto rect = blockOnScreen(index).intersected(image.rect());
        int matching = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                if (image.pixelColor(x, y) == colour) ++matching;
        return rect.isEmpty() ? 0 : static_cast<double>(matching) / (rect.width() * rect.height());
    }
    QString tooltipAt(QPoint point) {
        QHelpEvent help(QEvent::ToolTip, point, canvas()->viewport()->mapToGlobal(point));
        QCoreApplication::sendEvent(canvas()->viewport(), &help);
        return QToolTip::text();
    }
    QString lengthText() {
        for (const auto* label : timeline()->findChildren<QLabel*>())
            if (label->text().contains(" fps")) return label->text();
        return {};
    }
};

TEST_F(TimelineView, TheDemoShowsEverySongItsCuesAndTheShowLengthInBothLanguages) {
    loadDemo();
    const auto scheduled = Velmora::schedule(*model.show());
    ASSERT_EQ(scheduled.size(), 3u);
    // 3 songs, overlaps of 0.5 s and 1 s: two lanes.
    EXPECT_EQ(canvas()->plan().blocks.size(), 3u);
    EXPECT_EQ(canvas()->plan().lanes, 2u);
    EXPECT_EQ(canvas()->plan().cues.size(), 12u);
    EXPECT_TRUE(canvas()->fitsWholeShow());
    const auto end = scheduled.back().endFrame;
    const auto clock = showClockText(end, 48000);
    const auto timecode = timecodeText(timecodeLength(end, 48000, 25), 25);
    EXPECT_TRUE(showsText(*timeline(), "演出時間軸"));
    EXPECT_EQ(lengthText(),
              QString::fromStdString("全場長度" + clock + " · " + timecode + " @ 25 fps · 3首"));
    // All three blocks are in view at once.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(canvas()->viewport()->rect().contains(blockOnScreen(i))) << i;
    screenshot(window, "timeline-demo-zh");
    useLanguage("en");
    EXPECT_TRUE(showsText(*timeline(), "Show Timeline"));
    EXPECT_EQ(lengthText(),
              QString::fromStdString("Show length " + clock + " · " + timecode + " @ 25 fps · 3 songs"));
    screenshot(window, "timeline-demo-en");
    // At the window's smallest size the timeline still shows the whole show above the setlist.
    window.resize(window.minimumSize());
    QTest::qWait(50);
    EXPECT_GT(setlist()->height(), 100);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(canvas()->viewport()->rect().contains(blockOnScreen(i))) << i;
    screenshot(window, "timeline-demo-smallest-en");
}

TEST_F(TimelineView, ClickingABlockSelectsItsEntryAndBothPlacesShowTheSelection) {
    loadDemo();
    const auto& setlistEntries = model.show()->project.setlist;
    click(1);
    ASSERT_EQ(model.selection(), setlistEntries[1].id);
    EXPECT_EQ(setlist()->currentRow(), 1);
    EXPECT_GT(shareIn(1, TimelineColours::selectedFill), 0.4);
    EXPECT_EQ(shareIn(0, TimelineColours::selectedFill), 0);
    // A selection made in the setlist moves the highlight on the timeline.
    setlist()->setCurrentRow(2);
    ASSERT_EQ(model.selection(), setlistEntries[2].id);
    EXPECT_GT(shareIn(2, TimelineColours::selectedFill), 0.4);
    EXPECT_EQ(shareIn(1, TimelineColours::selectedFill), 0);
    EXPECT_GT(shareIn(1, TimelineColours::blockFill), 0.4);
    // The arrow keys step through the setlist from the timeline.
    canvas()->setFocus();
    QTest::keyClick(canvas(), Qt::Key_Left);
    EXPECT_EQ(model.selection(), setlistEntries[1].id);
    EXPECT_EQ(setlist()->currentRow(), 1);
    // Between the lanes, or on the ruler, nothing is chosen.
    const auto below = blockOnScreen(0).bottomLeft() + QPoint(2, 2);
    QTest::mouseClick(canvas()->viewport(), Qt::LeftButton, {}, below);
    EXPECT_EQ(model.selection(), setlistEntries[1].id);
}

TEST_F(TimelineView, HoveringABlockOrACueNamesItsTimesAndTimecode) {
    loadDemo();
    useLanguage("en");
    const auto& block = canvas()->plan().blocks[1];
    const auto text = tooltipAt(blockOnScreen(1).center());
    EXPECT_TRUE(text.startsWith("2. Paper Moon / ")) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromStdString("timecode " + timecodeText(block.timecodeStart, 25) +
                                                     " – " + timecodeText(block.timecodeEnd, 25))))
        << text.toStdString();
    EXPECT_TRUE(text.contains("Overlaps the previous song's tail by 0.500 s")) << text.toStdString();
    // The first cue of the show: the first song's "Intro", at its song's timecode start.
    const auto& cue = canvas()->plan().cues.front();
    const auto at = canvas()->toViewport(canvas()->geometry().x(cue.frame), 0).toPoint();
    const auto cueText = tooltipAt({at.x(), static_cast<int>(TimelineGeometry::rulerHeight) + 4});
    EXPECT_TRUE(cueText.startsWith(QString::fromStdString(
        "Cue · " + cue.name + " · Harbour Lights · 0:00 · " + timecodeText(cue.timecodeFrame, 25))))
        << cueText.toStdString();
}

TEST_F(TimelineView, AnEntryWithProblemsIsDrawnInTheWarningColourWhereTheWorksheetPutsIt) {
    CollidingShow show;
    model.load(show.worksheetPath());
    ASSERT_TRUE(waitUntilIdle(model));
    ASSERT_TRUE(model.show());
    ASSERT_EQ(model.problemsOf("e2").size(), 1u);
    const auto& plan = canvas()->plan();
    ASSERT_EQ(plan.blocks.size(), 2u);
    EXPECT_EQ(plan.blocks[1].startFrame, 48000);
    click(0);
    EXPECT_GT(shareIn(1, TimelineColours::problemFill), 0.4);
    EXPECT_GT(shareIn(0, TimelineColours::selectedFill), 0.4);
    // Selected, it keeps its warning fill; the frame shows the selection.
    click(1);
    EXPECT_GT(shareIn(0, TimelineColours::blockFill), 0.4);
    EXPECT_GT(shareIn(1, TimelineColours::problemFill), 0.4);
    EXPECT_GT(shareIn(1, TimelineColours::accent), 0.01);
    screenshot(window, "timeline-problem-zh");
}

TEST_F(TimelineView, TheTourFitsWholeAndASelectionOutOfViewIsBroughtIntoIt) {
    model.load(demoWorksheet("Tour30.json"));
    ASSERT_TRUE(waitUntilIdle(model));
    ASSERT_TRUE(model.show());
    ASSERT_EQ(canvas()->plan().blocks.size(), 30u);
    EXPECT_EQ(canvas()->horizontalScrollBar()->maximum(), 0);
    screenshot(window, "timeline-tour-zh");
    canvas()->zoom(8);
    EXPECT_FALSE(canvas()->fitsWholeShow());
    EXPECT_GT(canvas()->horizontalScrollBar()->maximum(), 0);
    setlist()->setCurrentRow(29);
    QCoreApplication::processEvents();
    EXPECT_TRUE(canvas()->viewport()->rect().intersects(blockOnScreen(29)));
    click(29);
    EXPECT_EQ(model.selection(), model.show()->project.setlist[29].id);
    setlist()->setCurrentRow(5);
    QCoreApplication::processEvents();
    EXPECT_TRUE(canvas()->viewport()->rect().intersects(blockOnScreen(5)));
    screenshot(window, "timeline-tour-zoomed-zh");
    useLanguage("en");
    canvas()->fitWholeShow();
    EXPECT_EQ(canvas()->horizontalScrollBar()->maximum(), 0);
    screenshot(window, "timeline-tour-en");
    canvas()->zoom(8);
    screenshot(window, "timeline-tour-zoomed-en");
}

TEST(TimelineColours, EveryTextReadsOnEveryFillItIsDrawnOn) {
    using namespace TimelineColours;
    for (const auto& fill : {blockFill, problemFill, selectedFill, ruler, background})
        for (const auto& ink : {text, secondary, warning})
            EXPECT_GE(WindowColours::contrast(ink, fill), 4.5)
                << ink.name().toStdString() << " on " << fill.name().toStdString();
    // A block's edge against the white ground and the fills: 3:1 for a shape to be seen.
    EXPECT_GE(WindowColours::contrast(border, background), 3.0);
    EXPECT_GE(WindowColours::contrast(accent, selectedFill), 3.0);
}

}  // namespace
}  // namespace oravi::test
