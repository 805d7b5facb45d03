// The small pieces the window's parts are drawn with: bilingual texts, labels, blocks of facts,
// secondary text, and controls that say in their tooltip why they are disabled.
#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "app/window/WindowColours.h"

namespace oravi::WindowWidgets {

QString q(const std::string& text);
QString ui(const char* zh, const char* en);

inline const QColor& orange = WindowColours::warning;
inline const QColor& secondaryText = WindowColours::secondary;

// The header's compact buttons.
extern const char* const headerStyle;

// Secondary text through the palette (see the definition for why not a style sheet).
void makeSecondary(QWidget* widget);

// Enables a control when the action is available, and otherwise says why in its tooltip.
template <class Control>
void offer(Control* control, const std::optional<std::string>& unavailable, const QString& help = {}) {
    control->setEnabled(!unavailable);
    control->setToolTip(unavailable ? q(*unavailable) : help);
}

QLabel* label(const QString& text, QWidget* parent, bool secondary = false, bool wrap = true);

// A titled block of lines, the way the detail shows facts.
QWidget* facts(const QString& title, const std::vector<std::string>& lines, QWidget* parent,
               const QString& colour = {}, bool monospaced = false);

std::string joinPorts(const std::vector<std::int64_t>& ports);
std::string fixed3(double value);

}  // namespace oravi::WindowWidgets
