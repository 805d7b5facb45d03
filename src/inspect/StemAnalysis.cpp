/*
 * Turns one audio file into a Stem in two passes: analysePlacement reads only the WAV header and
 * decides name, role, start and problems, and analyseAudio then hashes the whole file for a stem
 * that came through with no problems. Both run inside guarded, so an exception becomes a problem
 * on the returned record instead of escaping. placeStart takes the start from the worksheet's
 * manual offset, else from the BWF time reference measured against the revision's origin, else
 * from a common start at zero. readFailure cuts a failed stem down to name, role, source and
 * problems, so no half-read header values are left on it.
 */
#include "inspect/StemAnalysis.h"

#include <cstdio>

#include "base/Fingerprint.h"
#include "base/GuardedFiles.h"
#include "base/LossyUTF8.h"
#include "base/Messages.h"
#include "inspect/InspectionTexts.h"
#include "inspect/NonFiniteSamples.h"
#include "inspect/SuggestedRole.h"
#include "model/ShowRules.h"
#include "wav/WAVFileHeaderReader.h"

namespace oravi::Velmora {

namespace {

// A stem that could not be read or used: what was found so far plus the reason, and nothing else.
Stem readFailure(Stem stem, const std::string& reason, bool keepNotes) {
    // Starting from an empty Stem leaves frames, format fields, offsets and start at their
    // defaults; only the fields moved below carry over.
    Stem failed;
    failed.sourceName = std::move(stem.sourceName);
    failed.role = std::move(stem.role);
    failed.source = std::move(stem.source);
    failed.placement = stored(InspectionTexts::placementUnread);
    failed.problems = std::move(stem.problems);
    failed.problems.push_back(reason);
    // The audio pass passes true, since its notes came from a header that was read; the header
    // pass passes false.
    if (keepNotes) failed.notes = std::move(stem.notes);
    return failed;
}

// All three header fields must be present, the sample count nonzero and no more than limit, and
// the data aligned and complete; a limit of 0 rejects every file.
bool isUsable(const WAVParseResult& header, std::int64_t limit) {
    return header.format && header.sampleCount && header.dataOffset && *header.sampleCount != 0 &&
           limit != 0 && *header.sampleCount <= static_cast<std::uint64_t>(limit) && header.dataIsAligned &&
           !header.truncated;
}

// Only 1 or 2 channels pass, and then only encodings that isSupportedEncoding accepts.
bool isSupportedFormat(const WAVFormat& format) {
    if (format.channels != 1 && format.channels != 2) return false;
    return isSupportedEncoding(format);
}

std::string withoutLastExtension(const std::string& name) {
    const auto dot = name.rfind('.');
    // A dot at position 0 is not taken as an extension: ".click" stays whole, while "Bass.L.wav"
    // becomes "Bass.L".
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Decides the start by the first rule that applies; adds the unconfirmed-start problem or the
// padding note.
void placeStart(Stem& stem, const std::optional<ShowProject::Placement>& placement,
                const ShowProject::Revision& revision, const std::optional<BWFExtension>& bext,
                std::int64_t limit) {
    std::optional<std::int64_t> start;
    // A manual offset wins over every other rule even when out of range; then the stem is
    // unconfirmed and the BWF and common-start rules are not tried.
    if (placement && placement->frames) {
        const auto frames = *placement->frames;
        if (frames >= 0 && frames <= limit) {
            stem.placement = stored(InspectionTexts::placementManual);
            start = frames;
        } else {
            stem.placement = stored(InspectionTexts::placementUnconfirmed);
            stem.problems.push_back(
                stored(InspectionTexts::offsetOutOfRange, {std::to_string(frames), std::to_string(limit),
                                                           std::to_string(ShowRules::longestSongMinutes)}));
            // Returning here keeps the generic startUnconfirmed problem from being added on top of
            // the range problem.
            return;
        }
    } else if (revision.bwfOrigin) {
        const auto origin = *revision.bwfOrigin;
        // The subtraction is unsigned, so the reference must not precede the origin, and it must
        // land within limit: origin 48000 and reference 144000 give a start of 96000 frames.
        if (bext && bext->timeReference >= origin &&
            bext->timeReference - origin <= static_cast<std::uint64_t>(limit)) {
            stem.placement = stored(InspectionTexts::placementBWF);
            start = static_cast<std::int64_t>(bext->timeReference - origin);
        }
    } else if (revision.commonStart.value_or(false)) {
        stem.placement = stored(InspectionTexts::placementCommon);
        start = 0;
        // A common start ignores the BWF time reference, so a file carrying one gets a note that
        // it was kept only for reference.
        if (bext) stem.notes.push_back(stored(InspectionTexts::bwfKeptForReference));
    }
    if (!start) {
        stem.placement = stored(InspectionTexts::placementUnconfirmed);
        stem.problems.push_back(stored(InspectionTexts::startUnconfirmed));
        return;
    }
    stem.startFrame = start;
    // A start of 0 needs no padding note; a start of 96000 gives a note naming 96000.
    if (*start > 0) stem.notes.push_back(stored(InspectionTexts::paddedBefore, {std::to_string(*start)}));
}

Stem analysePlacement(const std::filesystem::path& url, const ShowProject::Revision& revision,
                      const ShowProject& project) {
    Stem stem;
    stem.source = url;
    // The name is shown, compared and written into the manifest as text; a name that is not UTF-8
    // is shown with U+FFFD in place of its stray bytes, and the stem cannot be exported under it.
    const auto rawName = url.filename().string();
    stem.sourceName = decodeUTF8Lossy(rawName);
    if (stem.sourceName != rawName) stem.problems.push_back(stored(InspectionTexts::nameNotUTF8));
    const auto limit = ShowRules::longestSongFrames(project.sampleRate);

    std::optional<ShowProject::Placement> placement;
    if (revision.stems) {
        // Worksheet placements are looked up by the decoded name, so a name that was not UTF-8
        // matches only a key holding the same replacement characters.
        if (const auto found = revision.stems->find(stem.sourceName); found != revision.stems->end())
            placement = found->second;
    }
    // An explicit worksheet role wins; otherwise the guess from the name without its last
    // extension, which is empty when nothing or several rows match.
    stem.role = placement && placement->role
                    ? *placement->role
                    : suggestedRole(withoutLastExtension(stem.sourceName), project.patch);

    const auto firstRowFor = [&](const std::string& role) -> const ShowProject::Patch* {
        for (const auto& row : project.patch)
            if (row.role == role) return &row;
        return nullptr;
    };
    // An empty role fails firstRowFor and is reported as unknown unless some patch row has an
    // empty role; a reserved role is cleared and reported only as reserved.
    if (ShowRules::isReservedRole(stem.role)) {
        stem.problems.push_back(stored(InspectionTexts::reservedRole));
        stem.role.clear();
    } else if (!firstRowFor(stem.role)) {
        stem.problems.push_back(stored(InspectionTexts::unknownRole));
    }
    // Looked up again because the role may just have been cleared; with no row the channel count
    // is not compared.
    const ShowProject::Patch* patchRow = firstRowFor(stem.role);

    WAVFileHeader header;
    try {
        header = WAVFileHeaderReader::read(url, WAVFileHeaderReader::defaultWindowBytes);
    } catch (const std::exception& error) {
        // A header that cannot be read keeps the name and role problems found so far but drops any
        // notes.
        return readFailure(std::move(stem), error.what(), false);
    }
    const auto& walk = header.result;
    if (!isUsable(walk, limit))
        return readFailure(
            std::move(stem),
            stored(InspectionTexts::incompleteOrTooLong, {std::to_string(ShowRules::longestSongMinutes)}),
            false);
    const auto& format = *walk.format;
    // Problems from here on do not stop the analysis: the record still gets its format, frames and
    // start, but fingerprintedStem will not hash it.
    if (!isSupportedFormat(format)) stem.problems.push_back(stored(InspectionTexts::unsupportedEncoding));
    if (static_cast<std::int64_t>(format.sampleRate) != project.sampleRate)
        stem.problems.push_back(
            stored(InspectionTexts::sampleRateMismatch,
                   {std::to_string(format.sampleRate), std::to_string(project.sampleRate)}));
    // The row's port count must equal the file's channels: a stereo file on a one-port row is a
    // mismatch.
    if (patchRow && patchRow->ports.size() != format.channels)
        stem.problems.push_back(
            stored(InspectionTexts::channelsMismatch,
                   {std::to_string(format.channels), std::to_string(patchRow->ports.size())}));

    placeStart(stem, placement, revision, walk.bext, limit);
    stem.frames = static_cast<std::int64_t>(*walk.sampleCount);
    if (walk.bext) stem.sourceTimeReference = walk.bext->timeReference;
    stem.channels = format.channels;
    stem.sampleRate = format.sampleRate;
    stem.bitDepth = format.bitsPerSample;
    stem.audioFormat = format.audioFormat;
    stem.dataOffset = *walk.dataOffset;
    stem.payloadBytes = walk.dataSize;
    return stem;
}

// Fingerprints a placed stem without problems, looking at float samples on the way.
Stem analyseAudio(Stem stem, const BlockObserver& along) {
    // Float audio may hold values that are not numbers; the hash reads every byte anyway, so the
    // samples are looked at on the way. Integer PCM cannot hold such values.
    std::optional<NonFiniteSamples> nonFinite;
    // Only 32-bit IEEE float (format code 3) is watched; other bit depths of that code are not.
    if (stem.audioFormat == 3 && stem.bitDepth == 32) nonFinite.emplace(stem.dataOffset, stem.payloadBytes);
    const auto& url = stem.source;
    try {
        const auto handle = openRegular(url);
        // The file's identity is taken before and after hashing; fingerprinted is set only when
        // both exist and match, so a file replaced during the read gets a hash but no identity.
        const auto before = identityOf(handle.get());
        stem.sha256 =
            fingerprint(handle, url, [&](std::uint64_t offset, const std::uint8_t* bytes, std::size_t size) {
                if (nonFinite) nonFinite->feed(offset, bytes, size);
                if (along) along(offset, bytes, size);
            });
        if (const auto after = identityOf(handle.get()); before && after && *before == *after)
            stem.fingerprinted = after;
    } catch (const std::exception& error) {
        // Notes are kept here, since the header pass succeeded and its notes still hold.
        return readFailure(std::move(stem), error.what(), true);
    }
    if (nonFinite && nonFinite->count() > 0) {
        // The first bad position is divided by the channel count before seconds are derived: 96001
        // in stereo at 48 kHz gives 48000, shown as "1.000".
        const auto seconds =
            static_cast<double>(*nonFinite->first() / stem.channels) / static_cast<double>(stem.sampleRate);
        char at[32];
        std::snprintf(at, sizeof at, "%.3f", seconds);
        stem.problems.push_back(nonFinite->count() == 1 ? stored(InspectionTexts::oneNonFiniteSample, {at})
                                                        : stored(InspectionTexts::nonFiniteSamples,
                                                                 {std::to_string(nonFinite->count()), at}));
    }
    return stem;
}

// A stray failure still becomes a problem: nothing above should throw beyond what it catches.
template <class Analysis>
Stem guarded(const std::filesystem::path& url, Analysis analysis) {
    try {
        return analysis();
    } catch (const std::exception& error) {
        // Only the path can be relied on here, so the record is rebuilt from it.
        Stem failed;
        failed.source = url;
        failed.sourceName = decodeUTF8Lossy(url.filename().string());
        return readFailure(std::move(failed), error.what(), false);
    }
}

}  // namespace

Stem placedStem(const std::filesystem::path& url, const ShowProject::Revision& revision,
                const ShowProject& project) {
    return guarded(url, [&] { return analysePlacement(url, revision, project); });
}

Stem fingerprintedStem(Stem placed, const BlockObserver& along) {
    // A stem with any problem, even one only about sample rate or channels, is returned without a
    // hash.
    if (!placed.problems.empty()) return placed;
    // The path is copied first because placed is moved into analyseAudio, while guarded still
    // needs the path afterwards.
    const auto url = placed.source;
    return guarded(url, [&] { return analyseAudio(std::move(placed), along); });
}

Stem stem(const std::filesystem::path& url, const ShowProject::Revision& revision,
          const ShowProject& project) {
    // No observer is given, so only the hash and the float check see the bytes.
    return fingerprintedStem(placedStem(url, revision, project));
}

}  // namespace oravi::Velmora
