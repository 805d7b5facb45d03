// What changed in one song against an earlier package, file by file, by fingerprint. The
// fingerprints are the manifests' media digests, which the timeline loader has re-hashed.
#pragma once

#include <string>
#include <vector>

#include "package/PlaybackTimeline.h"

namespace corvane {

struct StemChange {
    enum class Kind { changed, unchanged, added, removed };
    std::string role;
    Kind kind = Kind::unchanged;
};

// The song's roles (its stems, then the click) in the new package's order, followed by roles only
// the earlier package had. An entry missing from the earlier package makes every role "added".
std::vector<StemChange> stemChanges(const oravi::PlaybackTimeline& current,
                                    const oravi::PlaybackTimeline& earlier, const std::string& entry);

std::string describe(StemChange::Kind kind);

}  // namespace corvane
