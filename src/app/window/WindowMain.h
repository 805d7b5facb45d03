// Starting the desktop window.
#pragma once

namespace oravi {

// Runs the window application until it quits; returns its exit status.
int startWindow(int argc, char** argv);

}  // namespace oravi
