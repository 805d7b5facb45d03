// The handoff as a DAWproject 1.0 file (Cubase and Nuendo 14 and later import it; Bitwig Studio
// and Studio One open it): a ZIP holding project.xml, metadata.xml and, up to a bound, the audio.
// One audio track per output role, and a second where songs overlap (its destination and outputs
// in the track's comment), each routed to a master channel as importers expect, except the
// timecode, which is muted and routed nowhere. Each song's file is placed where the show plays it
// (in seconds, its audio inside one-to-one warps); every song's tempo and meter, each song on a
// bar line, is the arrangement's automation in beats; every song start and cue is a marker.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "ShowHandoff.h"

namespace corvane {

// "<show title>.dawproject", made a name every drive accepts (see PortableName.h).
std::string dawProjectName(const std::string& title);

struct DAWProjectXML {
    std::string project;   // project.xml
    std::string metadata;  // metadata.xml
};

// The two XML files. Every clip's file is "Audio/<entry id>/<role>.wav": inside the ZIP, or, when
// `external`, beside the .dawproject file (external="true", relative to it).
DAWProjectXML dawProjectXML(const ShowHandoff& handoff, bool external);

// Writes the ZIP as a new file at `path`, entries stored without compression (ZIP64 where the
// sizes need it). The audio is taken from `folder`, the handoff folder that already holds Audio/.
// Nothing is left at `path` when it fails; it never replaces a file.
void writeDAWProject(const std::filesystem::path& path, const DAWProjectXML& xml, const ShowHandoff& handoff,
                     const std::filesystem::path& folder, bool external);

}  // namespace corvane
