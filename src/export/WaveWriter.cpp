#include "export/WaveWriter.h"

#include <cmath>
#include <cstring>
#include <span>

#include "base/FileIdentity.h"
#include "base/GuardedFiles.h"
#include "base/Messages.h"
#include "base/PlatformError.h"

namespace oravi {

namespace {

constexpr std::size_t copyPiece = 1 << 20;

// Whether the source, as the copy ends, may differ from what was copied. The copy's own fingerprint
// covers the bytes as they were read; this catches bytes written over after they were read (any
// write moves the change time, which no program can set back) and another file now at the name.
// It also answers yes to changes of metadata alone, which the caller settles by content.
bool mayHaveChanged(const FileIdentity& opened, int descriptor, const std::filesystem::path& url) {
    const auto now = identityOf(descriptor);
    const auto named = identityAt(url);
    return !now || !named || !(*now == opened) || !named->sameFile(opened);
}

// Whether the file now at the name holds the fingerprinted content; a file that is gone or cannot
// be read does not.
bool holdsContent(const std::filesystem::path& url, const std::string& sha256) {
    try {
        return fingerprint(url) == sha256;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

std::unique_ptr<BlockOutput> openWave(const std::filesystem::path& url, std::int64_t format,
                                      std::int64_t channels, std::int64_t rate, std::int64_t depth,
                                      std::int64_t frames, WaveLayout& layout, FileFlush flush) {
    layout = waveLayout(format, channels, depth, frames);
    const auto header = waveHeader(format, channels, rate, depth, frames);
    auto file = std::make_unique<BlockOutput>(url, layout.totalBytes, flush);
    file->append(header.data(), header.size());
    return file;
}

StemOutput openStemOutput(const Stem& stem, const std::filesystem::path& url, std::int64_t totalFrames,
                          FileFlush flush) {
    const auto frameSize = static_cast<std::uint64_t>(stem.channels * (stem.bitDepth / 8));
    StemOutput opened;
    opened.file = openWave(url, stem.audioFormat, stem.channels, stem.sampleRate, stem.bitDepth, totalFrames,
                           opened.layout, flush);
    opened.lead = frameSize * static_cast<std::uint64_t>(stem.startFrame.value_or(0));
    require(opened.lead + stem.payloadBytes <= opened.layout.dataBytes, [&] {
        return uiText(stem.sourceName + "超出歌曲長度。",
                      "\"" + stem.sourceName + "\" runs past the end of the song.");
    });
    opened.file->zeros(opened.lead);
    return opened;
}

std::string finishStemOutput(StemOutput& opened, const Stem& stem) {
    const auto& layout = opened.layout;
    opened.file->zeros(layout.totalBytes - layout.headerBytes - opened.lead - stem.payloadBytes);
    return opened.file->finish();
}

std::string writeStem(const Stem& stem, const std::filesystem::path& url, std::int64_t totalFrames,
                      FileFlush flush) {
    const auto& name = stem.sourceName;
    require(stem.startFrame.has_value() && stem.sha256.has_value(),
            [&] { return uiText(name + "尚未確認。", "\"" + name + "\" is not confirmed yet."); });
    const auto source = openRegular(stem.source);
    const auto opened = identityOf(source.get());
    if (!opened) throwPlatformError("read", stem.source);
    // Usually the source is still in the state it was fingerprinted in at loading: the fingerprint
    // taken then stands, and the file is read once here, by the copy.
    require(holdsLoadedContent(stem, source, opened), [&] {
        return uiText(
            name + "已變更。請先另存尚未儲存的調整，再重新載入工作單。",
            "\"" + name +
                "\" has changed. Save any unsaved changes as a copy, then load the worksheet again.");
    });

    auto target = openStemOutput(stem, url, totalFrames, flush);
    auto& output = target.file;

    // One pass over the source from its first byte: the audio is read straight into the output's
    // blocks and the whole source hashed on the way, so the second fingerprint covers exactly the
    // bytes that were copied. The source's other chunks are read only to be hashed.
    thread_local std::vector<std::uint8_t> outside(copyPiece);
    StreamingSHA256 sourceHash;
    const auto payloadStart = stem.dataOffset;
    const auto payloadEnd = stem.dataOffset + stem.payloadBytes;
    std::uint64_t position = 0;
    while (true) {
        // Pieces never straddle the start or the end of the audio.
        std::span<std::uint8_t> piece;
        if (position < payloadStart)
            piece = {outside.data(),
                     static_cast<std::size_t>(std::min<std::uint64_t>(copyPiece, payloadStart - position))};
        else if (position < payloadEnd)
            piece = output->room(
                static_cast<std::size_t>(std::min<std::uint64_t>(copyPiece, payloadEnd - position)));
        else
            piece = {outside.data(), copyPiece};
        const auto got = readFully(source.get(), piece.data(), piece.size(),
                                   static_cast<std::int64_t>(position), stem.source);
        sourceHash.update(piece.data(), got);
        if (position >= payloadStart && position < payloadEnd) output->commit(got);
        position += got;
        if (got < piece.size() || got == 0) break;
    }
    require(position >= payloadEnd, [&] {
        return uiText("讀取「" + name + "」時音訊提早結束。",
                      "The audio of \"" + name + "\" ended early while it was read.");
    });
    const auto changedMessage = [&] {
        return uiText(name + "匯出中已變更，請重新載入。",
                      "\"" + name + "\" changed during the export. Load the worksheet again.");
    };
    require(sourceHash.hexDigest() == *stem.sha256, changedMessage);
    // A touch, a chmod, an extended attribute or a byte-identical copy saved over the name changes
    // the file's state but not what the package gets: only content that differs from the copy fails.
    if (mayHaveChanged(*opened, source.get(), stem.source))
        require(holdsContent(stem.source, *stem.sha256), changedMessage);
    return finishStemOutput(target, stem);
}

ClickSounds clickSounds(std::int64_t rate) {
    ClickSounds sounds;
    const auto length = rate / 80;
    const auto attack = rate > 999 ? rate / 1000 : 1;
    const auto make = [&](double k, double peak) {
        std::vector<std::int16_t> samples(static_cast<std::size_t>(std::max<std::int64_t>(length, 0)));
        for (std::int64_t i = 0; i < length; ++i) {
            const double fall = 1.0 - static_cast<double>(i) / static_cast<double>(length);
            const double envelope =
                std::min(static_cast<double>(i) / static_cast<double>(attack), 1.0) * (fall * fall);
            const double amplitude = envelope * peak;
            const double sample =
                std::sin(static_cast<double>(i) * k / static_cast<double>(rate)) * amplitude;
            samples[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(sample);  // towards zero
        }
        return samples;
    };
    sounds.normal = make(6283.185307179586, 9500);
    sounds.accented = make(10053.096491487338, 16000);
    return sounds;
}

std::string writeClick(const std::filesystem::path& url, std::int64_t frames, std::int64_t rate,
                       const std::vector<Click>& positions, FileFlush flush) {
    WaveLayout layout;
    auto output = openWave(url, 1, 1, rate, 16, frames, layout, flush);
    const auto sounds = clickSounds(rate);
    const auto soundLength = static_cast<std::int64_t>(sounds.normal.size());
    std::vector<std::uint8_t> bytes;
    std::int64_t written = 0;  // frames already given to the output
    for (std::size_t k = 0; k < positions.size(); ++k) {
        const auto frame = positions[k].frame;
        const auto next = k + 1 < positions.size() ? positions[k + 1].frame : frames;
        const auto length = std::min(next - frame, soundLength);
        // A click before the last one written, or at or after the end of the song, cannot be placed.
        require(length > 0 && frame >= written && frame + length <= frames, "相鄰click無法在目前取樣率分開。",
                "Two clicks lie too close together to be told apart at this sample rate.");
        const auto& sound = positions[k].accent ? sounds.accented : sounds.normal;
        bytes.resize(static_cast<std::size_t>(length) * 2);
        for (std::int64_t i = 0; i < length; ++i) {
            const auto value = static_cast<std::uint16_t>(sound[static_cast<std::size_t>(i)]);
            bytes[static_cast<std::size_t>(2 * i)] = static_cast<std::uint8_t>(value);
            bytes[static_cast<std::size_t>(2 * i + 1)] = static_cast<std::uint8_t>(value >> 8);
        }
        output->zeros(2 * static_cast<std::uint64_t>(frame - written));
        output->append(bytes.data(), bytes.size());
        written = frame + length;
    }
    output->zeros(layout.totalBytes - layout.headerBytes - 2 * static_cast<std::uint64_t>(written));
    return output->finish();
}

}  // namespace oravi
