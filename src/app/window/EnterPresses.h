// Outside a dialog a push button ignores Enter and is never drawn as the default one. With this,
// the button that has the focus is drawn as the default and Enter presses it, as in a dialog: what
// looks like it will happen is what happens.
#pragma once

class QWidget;

namespace oravi {

// For every push button under `root` at the time of the call.
void pressableWithEnter(QWidget& root);

}  // namespace oravi
