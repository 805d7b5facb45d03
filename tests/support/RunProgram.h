// Runs a program to completion and captures what it printed: for end-to-end tests of velmora.
#pragma once

#include <functional>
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
// from) this process's environment. Standard input is /dev/null. `inChild`, when given, runs in the
// child just before the program starts; a reason it returns ends the child with status 125 and
// the reason on `err`.
// In a child about to run a program: adds each entry to the environment, or removes it for nullopt.
void applyEnvironment(const std::map<std::string, std::optional<std::string>>& environment);

ProgramResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::map<std::string, std::optional<std::string>>& environment = {},
                         const std::string& workingFolder = {},
                         const std::function<std::optional<std::string>()>& inChild = {});

// The built velmora program inside the build's bundle.
std::string velmoraProgram();

}  // namespace oravi::test
