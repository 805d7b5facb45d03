// Turning one stem into one the show can play: resampled to the show's rate and written in an
// encoding the show accepts, or copied byte for byte when it needs nothing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "conform/SourceEncoding.h"

namespace oravi {

// The encoding a stem is written in: integer PCM of 16, 24 or 32 bits, or 32-bit float.
struct TargetEncoding {
    std::uint16_t formatTag = 1;
    std::uint16_t bits = 16;
};

// 8-bit integers widen to 16 (exactly), 24 bits in 4-byte containers are packed into 3, 64-bit
// float narrows to 32-bit float; everything else keeps its encoding.
TargetEncoding targetEncoding(const SourceEncoding& source);

// Whether the stem can be copied as it is: a plain header, an accepted encoding, the show's rate.
bool needsConversion(const SourceEncoding& source, std::int64_t showRate);

// The sample frames a stem of `frames` frames at `from` Hz has at `to` Hz: frames × to ÷ from,
// rounded to the nearest frame (halves away from zero). Also scales time references and offsets.
std::int64_t scaledFrames(std::int64_t frames, std::int64_t from, std::int64_t to);
std::uint64_t scaledFrames(std::uint64_t frames, std::int64_t from, std::int64_t to);

// Writes `source`'s audio, described by `encoding`, as a new file `target` at `showRate`:
// resampled (very high quality, linear phase, the resampler's delay removed, exactly
// scaledFrames long), re-quantised with TPDF dither when a 16-bit output was resampled, rounded without
// dither otherwise (unresampled changes are exact or a float narrowing). The bext
// chunk is kept with its time reference scaled; other chunks are not carried over. Counts the
// bytes read on the thread's progress scope, which may stop it. Fails with a ShowError when a float
// sample is not a number or infinite, or when the source changes while it is read. `name` is the
// stem's name in messages.
void convertStem(const std::filesystem::path& source, const SourceEncoding& encoding,
                 const std::filesystem::path& target, std::int64_t showRate, const std::string& name);

// Copies the stem as it is into the new file `target`, failing when it changes while it is read.
void copyStem(const std::filesystem::path& source, const std::filesystem::path& target,
              const std::string& name);

}  // namespace oravi
