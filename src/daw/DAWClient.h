// The channel to the DAW's command-line utility: one JSON request line out, one reply line back,
// strictly one call at a time, each with its own deadline.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "base/FileHandle.h"
#include "base/Progress.h"
#include "daw/ChildProcess.h"

namespace oravi {

class DAWClient {
public:
    // Starts `executable` with the single argument "mcp". Fails with "The bundled DAW importer is
    // missing." when it is not an executable file, or with the platform's launch error.
    explicit DAWClient(const std::filesystem::path& executable,
                       std::chrono::milliseconds deadline = std::chrono::seconds(60));
    // Closes the utility's input and stops it if it still runs; it is always reaped.
    ~DAWClient();
    DAWClient(const DAWClient&) = delete;
    DAWClient& operator=(const DAWClient&) = delete;

    // One tool call; returns the tool's answer when it is a JSON object, else an empty object.
    nlohmann::json tool(const std::string& name, const nlohmann::json& arguments);
    // The tool call "execute" with {"command": command, "params": params}.
    nlohmann::json execute(const std::string& command, const nlohmann::json& params);

    pid_t pid() const { return process_.pid(); }

    // While waiting for a reply, asks `tracker` a few times a second whether to stop; a stop ends
    // the wait with OperationCancelled (the destructor then stops the utility).
    void watch(const ProgressTracker& tracker) { tracker_ = &tracker; }

    // Checks one reply line against the request `id` and returns the tool's answer as an object
    // (empty when the answer is not an object). Fails with the invalid-format message, the reply's
    // own text when it reports an error, or the JSON parser's error.
    static nlohmann::json decodeReply(const std::string& line, std::int64_t id);

private:
    void send(const std::string& line);
    std::string receiveLine();

    SpawnedProcess process_;
    FileHandle toUtility_;    // our end of the utility's standard input
    FileHandle fromUtility_;  // our end of its standard output
    std::int64_t sequence_ = 0;
    std::string buffer_;
    std::chrono::milliseconds deadline_;
    const ProgressTracker* tracker_ = nullptr;
};

}  // namespace oravi
