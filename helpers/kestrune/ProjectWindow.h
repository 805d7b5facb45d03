// The editor stand-in's window: the project's scenes with the clip each launches, and its tracks.
#pragma once

#include <filesystem>

#include "Project.h"

namespace oravi::kestrune {

// Shows the project until the window is closed; returns the application's exit status.
int runProjectWindow(int argc, char** argv, const std::filesystem::path& document,
                     const quaverloom::Project& project);

}  // namespace oravi::kestrune
