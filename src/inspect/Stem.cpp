#include "inspect/Stem.h"

#include "base/Fingerprint.h"
#include "inspect/ShowLabels.h"

namespace oravi {

std::string Stem::differenceLabel() const {
    return role + " · " + std::to_string(frames) + " frames · " + ShowLabels::placement(placement);
}

bool holdsLoadedContent(const Stem& stem, const FileHandle& source,
                        const std::optional<FileIdentity>& state) {
    // No program can set a change time back, so a file in the very state it was fingerprinted in
    // still holds that content.
    if (state && stem.fingerprinted && *state == *stem.fingerprinted) return true;
    return fingerprint(source, stem.source) == stem.sha256.value();
}

void to_json(nlohmann::json& out, const Stem& stem) {
    out = {{"sourceName", stem.sourceName}, {"role", stem.role},
           {"frames", stem.frames},         {"placement", stem.placement},
           {"channels", stem.channels},     {"sampleRate", stem.sampleRate},
           {"bitDepth", stem.bitDepth},     {"audioFormat", stem.audioFormat},
           {"problems", stem.problems},     {"notes", stem.notes}};
    if (stem.startFrame) out["startFrame"] = *stem.startFrame;
    if (stem.sourceTimeReference) out["sourceTimeReference"] = *stem.sourceTimeReference;
    if (stem.sha256) out["sha256"] = *stem.sha256;
}

}  // namespace oravi
