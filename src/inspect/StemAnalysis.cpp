#include "inspect/StemAnalysis.h"

#include "base/Fingerprint.h"
#include "base/GuardedFiles.h"
#include "base/LossyUTF8.h"
#include "base/Messages.h"
#include "inspect/NonFiniteSamples.h"
#include "inspect/SuggestedRole.h"
#include "model/ShowRules.h"
#include "wav/WAVFileHeaderReader.h"

namespace oravi::Velmora {

namespace {

// A stem that could not be read or used: what was found so far plus the reason, and nothing else.
Stem readFailure(Stem stem, const std::string& reason, bool keepNotes) {
    Stem failed;
    failed.sourceName = std::move(stem.sourceName);
    failed.role = std::move(stem.role);
    failed.source = std::move(stem.source);
    failed.placement = "讀取失敗";
    failed.problems = std::move(stem.problems);
    failed.problems.push_back(reason);
    if (keepNotes) failed.notes = std::move(stem.notes);
    return failed;
}

bool isUsable(const WAVParseResult& header, std::int64_t limit) {
    return header.format && header.sampleCount && header.dataOffset && *header.sampleCount != 0 &&
           limit != 0 && *header.sampleCount <= static_cast<std::uint64_t>(limit) && header.dataIsAligned &&
           !header.truncated;
}

bool isSupportedFormat(const WAVFormat& format) {
    if (format.channels != 1 && format.channels != 2) return false;
    return isSupportedEncoding(format);
}

std::string withoutLastExtension(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Decides the start by the first rule that applies; adds the unconfirmed-start problem or the
// padding note.
void placeStart(Stem& stem, const std::optional<ShowProject::Placement>& placement,
                const ShowProject::Revision& revision, const std::optional<BWFExtension>& bext,
                std::int64_t limit) {
    std::optional<std::int64_t> start;
    if (placement && placement->frames) {
        const auto frames = *placement->frames;
        if (frames >= 0 && frames <= limit) {
            stem.placement = "人工指定";
            start = frames;
        } else {
            stem.placement = "起點待確認";
            stem.problems.push_back("偏移" + std::to_string(frames) + "超出範圍，可填0至" +
                                    std::to_string(limit) + " samples（60分鐘）。");
            return;
        }
    } else if (revision.bwfOrigin) {
        const auto origin = *revision.bwfOrigin;
        if (bext && bext->timeReference >= origin &&
            bext->timeReference - origin <= static_cast<std::uint64_t>(limit)) {
            stem.placement = "BWF時間戳";
            start = static_cast<std::int64_t>(bext->timeReference - origin);
        }
    } else if (revision.commonStart.value_or(false)) {
        stem.placement = "已確認共同起點";
        start = 0;
        if (bext) stem.notes.push_back("保留原BWF時間戳供核對，依工作單共同起點放置。");
    }
    if (!start) {
        stem.placement = "起點待確認";
        stem.problems.push_back("起點未確認。請指定sample偏移、有效的BWF起點或共同bounce起點。");
        return;
    }
    stem.startFrame = start;
    if (*start > 0) stem.notes.push_back("開始前補" + std::to_string(*start) + " frames，不移動檔內音訊。");
}

Stem analyse(const std::filesystem::path& url, const ShowProject::Revision& revision,
             const ShowProject& project) {
    Stem stem;
    stem.source = url;
    // The name is shown, compared and written into the manifest as text; a name that is not UTF-8
    // is shown with U+FFFD in place of its stray bytes, and the stem cannot be exported under it.
    const auto rawName = url.filename().string();
    stem.sourceName = decodeUTF8Lossy(rawName);
    if (stem.sourceName != rawName)
        stem.problems.push_back(
            uiText("檔名不是有效的UTF-8，請改名。", "The file name is not valid UTF-8. Rename the file."));
    const auto limit = ShowRules::longestSongFrames(project.sampleRate);

    std::optional<ShowProject::Placement> placement;
    if (revision.stems) {
        if (const auto found = revision.stems->find(stem.sourceName); found != revision.stems->end())
            placement = found->second;
    }
    stem.role = placement && placement->role
                    ? *placement->role
                    : suggestedRole(withoutLastExtension(stem.sourceName), project.patch);

    const auto firstRowFor = [&](const std::string& role) -> const ShowProject::Patch* {
        for (const auto& row : project.patch)
            if (row.role == role) return &row;
        return nullptr;
    };
    if (stem.role == "click" || stem.role == "ltc") {
        stem.problems.push_back("click由速度圖產生，LTC需另行交接。請將來源參考檔移出stem資料夾。");
        stem.role.clear();
    } else if (!firstRowFor(stem.role)) {
        stem.problems.push_back("未辨識輸出角色。請在工作單指定角色。");
    }
    const ShowProject::Patch* patchRow = firstRowFor(stem.role);

    WAVFileHeader header;
    try {
        header = WAVFileHeaderReader::read(url, WAVFileHeaderReader::defaultWindowBytes);
    } catch (const std::exception& error) {
        return readFailure(std::move(stem), error.what(), false);
    }
    const auto& walk = header.result;
    if (!isUsable(walk, limit))
        return readFailure(std::move(stem),
                           uiText("WAV資料不完整，或超出單軌60分鐘限制。",
                                  "The WAV data is incomplete or longer than the 60-minute limit per stem."),
                           false);
    const auto& format = *walk.format;
    if (!isSupportedFormat(format))
        stem.problems.push_back("支援mono／stereo PCM16/24/32及32-bit float RIFF WAV/BWF。");
    if (static_cast<std::int64_t>(format.sampleRate) != project.sampleRate)
        stem.problems.push_back("取樣率" + std::to_string(format.sampleRate) + "與Show的" +
                                std::to_string(project.sampleRate) + "不符，請先在來源DAW確認並轉換。");
    if (patchRow && patchRow->ports.size() != format.channels)
        stem.problems.push_back(std::to_string(format.channels) + "聲道與" +
                                std::to_string(patchRow->ports.size()) + "路輸出不符。");

    placeStart(stem, placement, revision, walk.bext, limit);

    if (stem.problems.empty()) {
        // Float audio may hold values that are not numbers; the hash reads every byte anyway, so
        // the samples are looked at on the way. Integer PCM cannot hold such values.
        std::optional<NonFiniteSamples> nonFinite;
        if (format.audioFormat == 3 && format.bitsPerSample == 32)
            nonFinite.emplace(*walk.dataOffset, walk.dataSize);
        try {
            const auto handle = openRegular(url);
            const auto before = identityOf(handle.get());
            stem.sha256 = nonFinite
                              ? fingerprint(handle, url,
                                            [&](std::uint64_t offset, const std::uint8_t* bytes,
                                                std::size_t size) { nonFinite->feed(offset, bytes, size); })
                              : fingerprint(handle, url);
            if (const auto after = identityOf(handle.get()); before && after && *before == *after)
                stem.fingerprinted = after;
        } catch (const std::exception& error) {
            return readFailure(std::move(stem), error.what(), true);
        }
        if (nonFinite && nonFinite->count() > 0) {
            const auto seconds =
                static_cast<double>(*nonFinite->first() / static_cast<std::int64_t>(format.channels)) /
                static_cast<double>(format.sampleRate);
            stem.problems.push_back(nonFiniteDescription(nonFinite->count(), seconds) +
                                    uiText("。音訊已損壞，請從來源重新匯出此分軌。",
                                           ". The audio is damaged: export the stem again from its source."));
        }
    }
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

}  // namespace

Stem stem(const std::filesystem::path& url, const ShowProject::Revision& revision,
          const ShowProject& project) {
    try {
        return analyse(url, revision, project);
    } catch (const std::exception& error) {
        // Nothing above should throw beyond what it catches; a stray failure still becomes a problem.
        Stem failed;
        failed.source = url;
        failed.sourceName = decodeUTF8Lossy(url.filename().string());
        return readFailure(std::move(failed), error.what(), false);
    }
}

}  // namespace oravi::Velmora
