/*
 * Sets auto-default on each push button under the root, once, at call time.
 */
#include "app/window/EnterPresses.h"

#include <QPushButton>

namespace oravi {

void pressableWithEnter(QWidget& root) {
    for (auto* button : root.findChildren<QPushButton*>()) button->setAutoDefault(true);
}

}  // namespace oravi
