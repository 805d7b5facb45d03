// The commands. Each takes the argument list (keyword included, count already checked) and the
// console it prints to and that watches its progress, and fails by throwing.
#pragma once

#include <string>
#include <vector>

#include "app/cli/Console.h"

namespace oravi::commands {

void inspect(const std::vector<std::string>& arguments, Console& console);
void exportShow(const std::vector<std::string>& arguments, Console& console);
// Loudness, peaks, clipping and silence of every stem the setlist plays.
void levels(const std::vector<std::string>& arguments, Console& console);
// A revision the show cannot play, converted into a new revision and a new worksheet.
void conform(const std::vector<std::string>& arguments, Console& console);
void verify(const std::vector<std::string>& arguments, Console& console);
void toDAW(const std::vector<std::string>& arguments, Console& console);
void handoff(const std::vector<std::string>& arguments, Console& console);

}  // namespace oravi::commands
