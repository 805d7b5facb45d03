// README.txt of a handoff: what is in the folder, what each DAW asked for received, where each song
// sits, and how to bring it into each of those DAWs.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Options.h"
#include "ShowHandoff.h"
#include "StemChanges.h"

namespace corvane {

struct Update {
    std::string earlierPackage;
    std::vector<StemChange> changes;
};

// What the handoff makes besides the audio, tempo and marker files.
struct Deliverables {
    std::optional<std::string> dawProject;  // the .dawproject file's name, when Cubase was asked for
    bool dawProjectExternal = false;        // it references Audio/ instead of holding the audio
    bool timecode = false;                  // Audio/<entry id>/ltc.wav for every song
};

std::string readme(const ShowHandoff& handoff, const std::vector<std::string>& targets,
                   const std::optional<Update>& update, const Deliverables& deliverables);

// The note for a Pro Tools handoff, also printed in the result.
extern const char* const proToolsMessage;

// The REAPER project's file name inside the handoff folder.
extern const char* const reaperProjectName;

}  // namespace corvane
