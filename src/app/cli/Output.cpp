/*
 * Writes a line to std::cout without Console's escaping or error report.
 */
#include <iostream>

#include "app/cli/Commands.h"

namespace oravi::commands {

void printLine(const std::string& line) { std::cout << line << '\n'; }

}  // namespace oravi::commands
