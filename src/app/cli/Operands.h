// Turning command operands into paths, with messages a user can act on.
#pragma once

#include <filesystem>
#include <string>

namespace oravi::commands {

// The operand as an absolute path; an empty operand fails with "A path cannot be empty.".
std::filesystem::path operandPath(const std::string& operand);

// The message for a file-system failure that reached the command line without one of ours: the
// file's name and the system's text, or the empty-path message.
std::string fileSystemMessage(const std::filesystem::filesystem_error& failure);

}  // namespace oravi::commands
