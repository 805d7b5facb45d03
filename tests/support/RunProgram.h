// Runs a program to completion and captures what it printed: for end-to-end tests of velmora.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace oravi::test {

struct ProgramResult {
    int status = -1;  // exit status, or 128 + signal
    std::string out;
    std::string err;
};

// Runs `program` with `arguments`; `environment` entries are added to (or with nullopt removed
// from) this process's environment. Standard input is /dev/null.
ProgramResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::map<std::string, std::optional<std::string>>& environment = {},
                         const std::string& workingFolder = {});

// The built velmora program inside the build's bundle.
std::string velmoraProgram();

}  // namespace oravi::test
