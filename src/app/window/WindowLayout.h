// What the window keeps between runs: its size and position, where the setlist ends and how high
// the timeline is, in the user defaults store ("windowGeometry", "setlistSplit", "timelineSplit"; the
// toolkit's own encodings in base64).
#pragma once

class QMainWindow;
class QSplitter;

namespace oravi::WindowLayout {

// Anything missing or unreadable leaves the defaults; a window that would lie off the screens now
// attached is moved onto one by the toolkit.
void restore(QMainWindow& window, QSplitter& setlistSplit, QSplitter& timelineSplit);
// A store that cannot be written is let go: the window must still close.
void remember(const QMainWindow& window, const QSplitter& setlistSplit, const QSplitter& timelineSplit);

}  // namespace oravi::WindowLayout
