// The commands of the DAW utility stand-in, applied to the one project it has open. Every command
// checks what it is given (files exist, tracks, scenes and clips exist) and fails with a
// CommandError whose text goes back to the caller unchanged.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "Project.h"

namespace oravi::quaverloom {

class Session {
public:
    // The tool "execute": one command with its parameter object. Returns the command's answer.
    nlohmann::json execute(const std::string& command, const nlohmann::json& params);
    // The tool "inspect_session": what the open project holds.
    nlohmann::json inspect(const nlohmann::json& arguments) const;

private:
    Project& project();
    const Project& project() const;

    nlohmann::json newSession(const nlohmann::json& params);
    nlohmann::json importMIDI(const nlohmann::json& params);
    nlohmann::json deleteTracks(const nlohmann::json& params);
    nlohmann::json addScene(const nlohmann::json& params);
    nlohmann::json importAudio(const nlohmann::json& params);
    nlohmann::json renameTrack(const nlohmann::json& params);
    nlohmann::json setOutput(const nlohmann::json& params);
    nlohmann::json placeSlot(const nlohmann::json& params);
    nlohmann::json setLaunchQuantize(const nlohmann::json& params);
    nlohmann::json saveDocument(const nlohmann::json& params);
    nlohmann::json openDocument(const nlohmann::json& params);

    std::optional<Project> project_;
    std::optional<std::filesystem::path> document_;  // where the project was last saved or opened
};

}  // namespace oravi::quaverloom
