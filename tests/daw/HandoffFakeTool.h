// Fake handoff tools for the bridge's tests: small shell scripts in a temporary folder that record
// their arguments and answer as told.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace oravi::test {

class FakeHandoffTool {
public:
    // `body` runs after the arguments are recorded, one a line, in the file arguments().
    explicit FakeHandoffTool(const std::string& body);

    const std::filesystem::path& program() const { return program_; }
    // What the last run received; empty when the tool never ran.
    std::vector<std::string> arguments() const;
    bool ran() const;

private:
    TempDir dir_;
    std::filesystem::path program_;
};

// A body that prints a successful result.
extern const char* const succeeding;

}  // namespace oravi::test
