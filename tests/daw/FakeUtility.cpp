/*
 * Helpers for tests that stand in for external tools. writeScript saves text and gives only its
 * owner read, write and execute rights. pythonShebang picks an interpreter line. replyLine builds
 * one JSON-RPC 2.0 reply line with the text as a JSON string. processGone checks that a child is
 * neither alive nor waiting to be reaped.
 */
#include "daw/FakeUtility.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <nlohmann/json.hpp>

#include "support/TempDir.h"

namespace oravi::test {

namespace fs = std::filesystem;

fs::path writeScript(const fs::path& path, const std::string& text) {
    writeFile(path, text);
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace);
    return path;
}

std::string pythonShebang() {
    return ::access("/usr/bin/python3", X_OK) == 0 ? "#!/usr/bin/python3\n" : "#!/usr/bin/env python3\n";
}

std::string replyLine(long long id, const std::string& text, const std::string& isError) {
    return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) +
           R"(,"result":{"content":[{"type":"text","text":)" + nlohmann::json(text).dump() +
           R"(}],"isError":)" + isError + "}}\n";
}

bool processGone(pid_t pid) {
    const bool notRunning = ::kill(pid, 0) != 0 && errno == ESRCH;
    // Both checks are needed: a zombie child still answers kill with success, and only waitpid
    // failing with ECHILD shows it is no longer ours to reap.
    const bool notOurs = ::waitpid(pid, nullptr, WNOHANG) < 0 && errno == ECHILD;
    return notRunning && notOurs;
}

}  // namespace oravi::test
