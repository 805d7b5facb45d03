// The program's one entry: runs one command and ends, or hands over to the window.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace oravi::VelmoraApp {

// Starts the window application with the process arguments; returns its exit status. Empty when
// this build has no window.
using WindowStart = std::function<int(int argc, char** argv)>;

// Dispatches on the first argument. Returns the process exit status: 0 after a command completed,
// 1 after a failure (written to standard error as one line), or the window's status.
int main(int argc, char** argv, const WindowStart& startWindow);

// The command-line part of the dispatch: runs a command when the arguments name one and returns its
// exit status; returns nothing when the window should start instead.
std::optional<int> runCommand(const std::vector<std::string>& arguments);

}  // namespace oravi::VelmoraApp
