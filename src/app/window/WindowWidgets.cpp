/*
 * Builds the small Qt pieces the window is drawn with: string conversion, a style sheet for header
 * buttons, a palette-based secondary colour, selectable labels, titled blocks of facts, and number
 * formatting. label applies makeSecondary when asked. facts builds its heading and each line
 * through label inside one framed vertical layout, so they share the optional colour, and when
 * monospaced the lines use the system fixed font.
 */
#include "app/window/WindowWidgets.h"

#include <QFontDatabase>
#include <QFrame>
#include <QVBoxLayout>

#include "base/Messages.h"

namespace oravi::WindowWidgets {

// Converts a UTF-8 std::string to a QString through fromStdString.
QString q(const std::string& text) { return QString::fromStdString(text); }
// Picks one of the two texts through uiText and converts the result with q.
QString ui(const char* zh, const char* en) { return q(uiText(zh, en)); }

// Disabled text is lighter than enabled text; the prominent button is the export.
extern const char* const headerStyle = R"(
QPushButton { padding: 3px 5px; border: 1px solid #b4b4b8; border-radius: 4px; background: #fbfbfb; color: #1d1d1f; }
QPushButton:hover { border-color: #86868b; background: #ffffff; }
QPushButton:focus { border-color: #2f7ed8; }
QPushButton:pressed { background: #d9d9de; }
QPushButton:checked { background: #6e6e73; border-color: #58585d; color: #ffffff; }
QPushButton:disabled { color: #a1a1a6; border-color: #d2d2d7; background: #f2f2f4; }
QPushButton#prominent { background: #1f6bc0; border-color: #1a5aa3; color: #ffffff; font-weight: bold; }
QPushButton#prominent:hover { background: #2a73c6; }
QPushButton#prominent:pressed { background: #1a5aa3; }
QPushButton#prominent:disabled { background: #9cc1ec; border-color: #9cc1ec; color: #f2f6fb; }
QPushButton::menu-indicator { subcontrol-origin: padding; subcontrol-position: right center; right: 4px; }
QPushButton#menuButton { padding-right: 16px; }
)";

// Secondary text through the palette, not a style sheet: a style sheet would drop a font set later
// (the monospaced routes).
// Disabled, it turns lighter like every other text, never darker than the enabled lines around it.
void makeSecondary(QWidget* widget) {
    auto palette = widget->palette();
    for (const auto role : {QPalette::WindowText, QPalette::Text}) {
        palette.setColor(QPalette::Active, role, secondaryText);
        palette.setColor(QPalette::Inactive, role, secondaryText);
        const auto disabled = palette.color(QPalette::Disabled, role);
        // The palette's own disabled colour is kept only when it is already lighter than
        // secondaryText. Otherwise secondaryText.lighter(150) is used. For example, a disabled
        // colour darker than the secondary grey is replaced by that grey made 50% lighter.
        palette.setColor(
            QPalette::Disabled, role,
            disabled.lightness() > secondaryText.lightness() ? disabled : secondaryText.lighter(150));
    }
    widget->setPalette(palette);
}

QLabel* label(const QString& text, QWidget* parent, bool secondary, bool wrap) {
    auto* item = new QLabel(text, parent);
    item->setWordWrap(wrap);
    // Mouse selection only, so the text can be copied but not edited.
    item->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (secondary) makeSecondary(item);
    return item;
}

// A titled block of lines, the way the detail shows facts.
QWidget* facts(const QString& title, const std::vector<std::string>& lines, QWidget* parent,
               const QString& colour, bool monospaced) {
    auto* box = new QFrame(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 6, 0, 6);
    auto* heading = label(title, box);
    auto font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    // An empty colour adds no style sheet, so the palette colours stay in effect.
    if (!colour.isEmpty()) heading->setStyleSheet("color: " + colour + ";");
    layout->addWidget(heading);
    for (const auto& line : lines) {
        auto* text = label(q(line), box);
        if (!colour.isEmpty()) text->setStyleSheet("color: " + colour + ";");
        if (monospaced) text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        layout->addWidget(text);
    }
    return box;
}

// Separates the ports with '/': {80, 443} gives "80/443", one port gives just its number, and an
// empty list gives "".
std::string joinPorts(const std::vector<std::int64_t>& ports) {
    std::string text;
    for (const auto port : ports) {
        if (!text.empty()) text += '/';
        text += std::to_string(port);
    }
    return text;
}

// Always three decimals, rounded by QString::number: 1.23456 gives "1.235" and 2 gives "2.000".
std::string fixed3(double value) { return QString::number(value, 'f', 3).toStdString(); }

}  // namespace oravi::WindowWidgets
