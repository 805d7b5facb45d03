// The timeline's colours. Every text drawn on it reads at 4.5:1 or more on the fill under it:
// the plain, problem and selected block fills, the ruler grey and the white ground.
#pragma once

#include <QColor>

#include "app/window/WindowColours.h"

namespace oravi::TimelineColours {

inline const QColor background(0xFF, 0xFF, 0xFF);
inline const QColor ruler(0xEF, 0xEF, 0xEF);
inline const QColor blockFill(0xE6, 0xEC, 0xF3);
inline const QColor problemFill(0xFC, 0xE8, 0xD6);
inline const QColor& selectedFill = WindowColours::selectedBackground;
inline const QColor& text = WindowColours::text;
inline const QColor& secondary = WindowColours::secondary;
inline const QColor& warning = WindowColours::warning;
inline const QColor accent(0x1F, 0x5F, 0xA8);  // the selected block's frame
inline const QColor border(0x7A, 0x85, 0x94);  // 3:1 on the fills: a block's edge is seen
inline const QColor overlap(0x7A, 0x85, 0x94);
inline const QColor cue(0x5F, 0x5F, 0x64);
inline const QColor cueLine(0xA8, 0xB0, 0xBC);  // light: the block texts it crosses stay readable

}  // namespace oravi::TimelineColours
