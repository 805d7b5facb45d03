// Reading the MIDI file a revision names as its tempo source.
#pragma once

#include <filesystem>
#include <string>

#include "tempo/TempoMap.h"

namespace oravi::Velmora {

// The tempo map of `midiFile`, a path relative to the revision's folder: read through guarded file
// access within the tempo file bound, then decoded. Fails with the file access's or the reader's
// ShowError.
TempoMap readRevisionMIDI(const std::string& midiFile, const std::filesystem::path& revisionFolder);

}  // namespace oravi::Velmora
