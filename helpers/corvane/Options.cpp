/*
 * Parses Corvane's argument vector into Options. The first two arguments are the package and the
 * output folder, and the rest are flag and value pairs read two at a time. --targets, --base and
 * --entry are each accepted once, and a repeat falls through to the unexpected-argument error;
 * --embed-limit may repeat, and the last value wins. Every problem is raised as a UsageError, and
 * the checks that need the whole line run after the loop.
 */
#include "Options.h"

#include <algorithm>
#include <charconv>
#include <sstream>

namespace corvane {

const char* const usage =
    "usage: Corvane <package> <output-folder> --targets live,cubase,nuendo,reaper,protools\n"
    "               [--base <earlier package> --entry <setlist entry id>] [--embed-limit <bytes>]\n"
    "  --embed-limit  the most audio the .dawproject file holds itself (default 4 GiB); above it the\n"
    "                 file references the handoff's Audio folder";

// A function-local static: the list is built on the first call and then shared.
const std::vector<std::string>& targetNames() {
    static const std::vector<std::string> names{"live", "cubase", "nuendo", "reaper", "protools"};
    return names;
}

bool Options::wants(const std::string& target) const {
    return std::find(targets.begin(), targets.end(), target) != targets.end();
}

namespace {

// Splits on commas. "live,,reaper" yields an empty item, which is rejected as an unknown target,
// and an empty list yields no items and hits the "names no target" error.
std::vector<std::string> parseTargets(const std::string& list) {
    std::vector<std::string> targets;
    std::stringstream items(list);
    for (std::string item; std::getline(items, item, ',');) {
        const auto& known = targetNames();
        if (std::find(known.begin(), known.end(), item) == known.end())
            throw UsageError("unknown target \"" + item + "\"");
        // Repeats are dropped and the first position is kept: "reaper,live,reaper" gives reaper,
        // live.
        if (std::find(targets.begin(), targets.end(), item) == targets.end()) targets.push_back(item);
    }
    if (targets.empty()) throw UsageError("--targets names no target");
    return targets;
}

}  // namespace

Options parseOptions(const std::vector<std::string>& arguments) {
    if (arguments.size() < 2) throw UsageError("a package and an output folder are needed");
    Options options;
    options.package = arguments[0];
    options.output = arguments[1];
    bool sawTargets = false;
    // Arguments are taken strictly in pairs from index 2, so a value that looks like a flag is
    // still read as the value.
    for (std::size_t i = 2; i < arguments.size(); i += 2) {
        const auto& flag = arguments[i];
        if (i + 1 >= arguments.size()) throw UsageError(flag + " needs a value");
        const auto& value = arguments[i + 1];
        // The !sawTargets guard sends a second --targets to the final else, and the has-value
        // checks do the same for --base and --entry.
        if (flag == "--targets" && !sawTargets) {
            options.targets = parseTargets(value);
            sawTargets = true;
        } else if (flag == "--base" && !options.base) {
            options.base = value;
        } else if (flag == "--entry" && !options.entry) {
            options.entry = value;
        } else if (flag == "--embed-limit") {
            std::uint64_t limit = 0;
            // Only plain digits parse completely. "-1" fails, "4G" stops before the G so the end
            // check rejects it, and a value above 2^64-1 gives result_out_of_range; "0" is
            // accepted.
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), limit);
            if (error != std::errc() || end != value.data() + value.size())
                throw UsageError("--embed-limit needs a number of bytes, not \"" + value + "\"");
            options.embedLimit = limit;
        } else {
            throw UsageError("unexpected argument \"" + flag + "\"");
        }
    }
    // These checks run after the loop, so the flags may come in any order.
    if (!sawTargets) throw UsageError("--targets is missing");
    if (options.base.has_value() != options.entry.has_value())
        throw UsageError("--base and --entry go together");
    return options;
}

}  // namespace corvane
