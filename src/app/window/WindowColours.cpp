/*
 * Computes the WCAG contrast of two colours from their relative luminance, and puts the light
 * selection colours into a widget's palette.
 */
#include "app/window/WindowColours.h"

#include <QPalette>
#include <algorithm>
#include <cmath>

namespace oravi::WindowColours {

namespace {

double luminance(const QColor& colour) {
    const auto channel = [](double value) {
        // Turns an sRGB channel from 0 to 1 into linear light before weighting.
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

}  // namespace

double contrast(const QColor& one, const QColor& other) {
    const auto a = luminance(one);
    const auto b = luminance(other);
    // Putting the larger luminance on top makes the order of the arguments irrelevant. Example:
    // white on black gives 1.05 / 0.05 = 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

void useLightSelection(QWidget* view) {
    auto palette = view->palette();
    // Only the Active and Inactive groups are changed; Disabled keeps the style's colours.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, selectedBackground);
        palette.setColor(group, QPalette::HighlightedText, text);
    }
    view->setPalette(palette);
}

}  // namespace oravi::WindowColours
