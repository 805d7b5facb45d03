// What a test compares before and after an operation that must leave things as they were: the
// digests of every file below a folder, the names in a folder, and this process's open descriptors.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace oravi::test {

// Every regular file below `root`, relative path → SHA-256.
std::map<std::string, std::string> digests(const std::filesystem::path& root);

// The names of the entries of `folder`, hidden ones included.
std::set<std::string> namesIn(const std::filesystem::path& folder);

// The descriptors open in this process, as the names in /proc/self/fd.
std::set<std::string> openDescriptorNames();

}  // namespace oravi::test
