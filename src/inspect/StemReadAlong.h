// Work that rides along with the one read of a stem's audio: whatever inspects a revision may see
// each stem's bytes as they are fingerprinted, so a copy of them needs no second read, and is then
// certain to hold exactly the bytes the fingerprint covers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "inspect/Stem.h"

namespace oravi::Velmora {

// Sees every block of one stem's file, in order, as it is hashed. Dropping it ends the read: after
// the last block, or early when the read failed or was stopped.
class StemReadAlong {
public:
    virtual ~StemReadAlong() = default;
    virtual void block(std::uint64_t offset, const std::uint8_t* bytes, std::size_t size) = 0;
};

// Asked for each stem of a revision just before its audio is read, once every stem of the revision
// is placed and none has a problem: the stem's index in the scan, the stem as placed (everything
// but its fingerprint) and the song's length as the stems and the worksheet set it. Returns what
// reads along, or nothing. Called from the threads that read the stems.
using ReadAlong = std::function<std::unique_ptr<StemReadAlong>(std::size_t stem, const Stem& placed,
                                                               std::int64_t songFrames)>;

}  // namespace oravi::Velmora
