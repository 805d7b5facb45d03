// How long a step holds the window's event loop: a timer that should fire every 5 ms records the
// longest gap between its ticks while the step runs and the loop then settles.
#pragma once

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>

namespace oravi::test {

// The longest hold in milliseconds while `step` ran and the loop then settled for `settle` ms. A
// step that itself lets the loop run (waiting for a load) is measured by the ticks alone; any other
// step held the loop for its whole length.
inline qint64 longestHold(const std::function<void()>& step, bool stepRunsTheLoop = false, int settle = 50) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const auto now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    ticker.start();
    last = clock.elapsed();
    const auto before = clock.elapsed();
    step();
    if (!stepRunsTheLoop) longest = std::max(longest, clock.elapsed() - before);
    last = clock.elapsed();
    QTest::qWait(settle);
    return longest;
}

}  // namespace oravi::test
