// Fake DAW utilities for the client and import tests: small scripts written into a test's folder,
// and a look at whether a child process is really gone.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace oravi::test {

// Writes `text` to `path` and makes it executable.
std::filesystem::path writeScript(const std::filesystem::path& path, const std::string& text);

// The interpreter line of the python fakes (the system's python, which starts fastest).
std::string pythonShebang();

// One reply line (with its line feed) in the utility's envelope.
std::string replyLine(long long id, const std::string& text, const std::string& isError = "false");

// True when `pid` is neither running nor waiting to be reaped by us.
bool processGone(pid_t pid);

}  // namespace oravi::test
