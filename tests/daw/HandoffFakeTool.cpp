/*
 * Builds a fake handoff tool as a shell script in its own temporary folder. When run, the script
 * first writes each argument on its own line to an "arguments" file and then runs the given body.
 * ran() tests whether that file exists, and arguments() reads it back line by line.
 */
#include "daw/HandoffFakeTool.h"

#include <sstream>

namespace oravi::test {

namespace fs = std::filesystem;

const char* const succeeding = "printf '{\"output\": \"/done\", \"songs\": 1}\\n'";

FakeHandoffTool::FakeHandoffTool(const std::string& body) : program_(dir_ / "Corvane") {
    // The loop's output is redirected as a whole, so each run truncates the file and leaves only
    // that run's arguments.
    writeFile(program_, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                            (dir_ / "arguments").string() + "'\n" + body + "\n");
    // Owner read, write and execute replace any other permission bits, so the script can be run
    // directly.
    fs::permissions(program_, fs::perms::owner_all);
}

bool FakeHandoffTool::ran() const { return fs::exists(dir_ / "arguments"); }

std::vector<std::string> FakeHandoffTool::arguments() const {
    if (!ran()) return {};
    std::stringstream lines(readFile(dir_ / "arguments"));
    std::vector<std::string> list;
    for (std::string line; std::getline(lines, line);) list.push_back(line);
    return list;
}

}  // namespace oravi::test
