/*
 * Resolves the MIDI file inside the revision folder, reads it within the tempo bound, then decodes
 * it.
 */
#include "inspect/RevisionMIDI.h"

#include "base/GuardedFiles.h"
#include "model/ShowRules.h"

namespace oravi::Velmora {

TempoMap readRevisionMIDI(const std::string& midiFile, const std::filesystem::path& revisionFolder) {
    return TempoMap::readSMF(boundedFile(child(midiFile, revisionFolder), ShowRules::tempoFileBound));
}

}  // namespace oravi::Velmora
