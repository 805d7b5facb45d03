// Work run in a child process under restrictions a test cannot put on itself: as an unprivileged
// user (CI runs as root, and root passes every permission check), or with a file-size limit.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/RunProgram.h"

namespace oravi::test {

struct Restrictions {
    // Run as this user and group (root's supplementary groups dropped); only possible as root.
    std::optional<uid_t> user;
    // RLIMIT_FSIZE in bytes, with SIGXFSZ ignored, so writes past it come back short and then
    // fail with EFBIG instead of killing the process.
    std::optional<rlim_t> fileSizeLimit;
};

// The user "nobody".
constexpr uid_t nobody = 65534;

// Like runProgram, with the restrictions applied in the child before the program starts. When
// they cannot be applied the status is 125 and the reason is on `err`.
ProgramResult runRestricted(const Restrictions& restrictions, const std::string& program,
                            const std::vector<std::string>& arguments,
                            const std::map<std::string, std::optional<std::string>>& environment = {});

// Runs `work` in a forked child under the restrictions and returns the text it returned (or
// "exception: " and the message of what it threw). Empty optional when the restrictions could not
// be applied or the child died.
std::optional<std::string> runRestricted(const Restrictions& restrictions,
                                         const std::function<std::string()>& work);

}  // namespace oravi::test
