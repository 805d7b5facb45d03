// The window's few colours, chosen so every text reads at 4.5:1 or more on the backgrounds it is
// drawn on: white, the window grey (#efefef) and the light selection. Orange and green as bright as
// a status light fail that on white (2.9:1 and 3.4:1), so text uses the darker tones below.
#pragma once

#include <QColor>
#include <QWidget>

namespace oravi::WindowColours {

inline const QColor text(0x1D, 0x1D, 0x1F);
inline const QColor secondary(0x5F, 0x5F, 0x64);  // 5.5:1 on #efefef, 4.8:1 on the selection
inline const QColor warning(0x9A, 0x47, 0x00);    // 5.6:1 on #efefef, 4.9:1 on the selection
inline const QColor passed(0x1A, 0x74, 0x31);     // 5.1:1 on #efefef, 4.4:1 on the selection (symbol)
// The selected row: light, so dark text and the warning tone stay readable on it.
inline const QColor selectedBackground(0xCF, 0xE2, 0xF7);

// WCAG contrast ratio of two colours (1 to 21).
double contrast(const QColor& one, const QColor& other);

// Makes the selection of a list or table light, with the normal text colour on it.
void useLightSelection(QWidget* view);

}  // namespace oravi::WindowColours
