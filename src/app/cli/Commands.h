// The commands. Each takes the argument list (keyword included, count already checked),
// writes whole lines to standard output and fails by throwing.
#pragma once

#include <string>
#include <vector>

namespace oravi::commands {

void inspect(const std::vector<std::string>& arguments);
void exportShow(const std::vector<std::string>& arguments);
// Loudness, peaks, clipping and silence of every stem the setlist plays.
void levels(const std::vector<std::string>& arguments);
void toDAW(const std::vector<std::string>& arguments);
void handoff(const std::vector<std::string>& arguments);

// The text a command prints for one line; written with a line feed, flushed before exit.
void printLine(const std::string& line);

}  // namespace oravi::commands
