// Corvane's command line: <package> <output-folder> --targets <list> [--base <earlier> --entry <id>]
// [--embed-limit <bytes>].
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvane {

// A command line that Corvane cannot run; main reports it with the usage text and status 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Options {
    std::filesystem::path package;
    std::filesystem::path output;
    std::vector<std::string> targets;  // each one of targetNames(), in the order given, no repeats
    // The one-song update: both or neither.
    std::optional<std::filesystem::path> base;
    std::optional<std::string> entry;
    // The most audio a .dawproject file holds itself; above it the file references Audio/.
    std::uint64_t embedLimit = std::uint64_t{4} << 30;

    bool wants(const std::string& target) const;
};

const std::vector<std::string>& targetNames();  // live, cubase, nuendo, reaper, protools

Options parseOptions(const std::vector<std::string>& arguments);

extern const char* const usage;

}  // namespace corvane
