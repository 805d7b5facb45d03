// Where a handoff is written: a new folder, or an existing empty one, that lies outside the packages
// it is made from. The tool writes into a hidden staging folder beside it, which is moved into place
// with one rename only when the tool succeeded; any failure or cancel leaves the output as it was.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "io/StagingFolder.h"

namespace oravi::HandoffOutput {

struct Place {
    std::filesystem::path parent;  // the folder that holds the output, links resolved
    std::filesystem::path target;  // parent / the output's own name
    std::filesystem::path named;   // the output as given, absolute and normalised: what is reported
    bool emptyFolder = false;      // the output exists already as an empty folder
};

// Refuses, before anything is written, an output that is not a new or an empty folder (a file, a
// FIFO, a symbolic link, a folder with anything in it, "/"), one that is or lies inside `package`
// or `baseline` (by device and inode, so a second path to them is seen through), a name that is not
// UTF-8 and a folder to hold it that does not exist. Each refusal is one line naming the path.
Place check(const std::filesystem::path& output, const std::filesystem::path& package,
            const std::optional<std::filesystem::path>& baseline);

// The hidden staging folder beside the output, removed with everything in it unless moved.
std::unique_ptr<StagingFolder> stage(const Place& place);

// Moves the finished staging folder into place without replacing anything: a new name is taken
// only if nothing appeared there, an empty folder is replaced only while it is still empty.
void moveIntoPlace(StagingFolder& staging, const Place& place);

// `produced` (a path the tool reported inside the staging folder) as it is named once in place.
std::string inPlace(const std::string& produced, const StagingFolder& staging, const Place& place);

}  // namespace oravi::HandoffOutput
