#include "export/WaveWriter.h"

#include <sys/stat.h>

#include <cmath>
#include <cstring>

#include "base/GuardedFiles.h"
#include "base/Messages.h"
#include "base/PlatformError.h"

namespace oravi {

namespace {

constexpr std::size_t copyPiece = 1 << 20;

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Whether the open source is still, unwritten, the file at its name. The copy's fingerprint covers
// the bytes as they were read; this covers bytes written over after they were read (any write moves
// the change time, which no program can set back) and a new file renamed over the name while the
// old one was being read.
bool unchangedSince(const struct stat& opened, int descriptor, const std::filesystem::path& url) {
    struct stat now {};
    struct stat named {};
    return ::fstat(descriptor, &now) == 0 && ::lstat(url.c_str(), &named) == 0 && now.st_size == opened.st_size &&
           sameTime(now.st_mtim, opened.st_mtim) && sameTime(now.st_ctim, opened.st_ctim) &&
           named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

}  // namespace

std::unique_ptr<OutputFile> openWave(const std::filesystem::path& url, std::int64_t format, std::int64_t channels,
                                     std::int64_t rate, std::int64_t depth, std::int64_t frames, WaveLayout& layout) {
    layout = waveLayout(format, channels, depth, frames);
    const auto header = waveHeader(format, channels, rate, depth, frames);
    auto file = std::make_unique<OutputFile>(url);
    file->write(header.data(), header.size(), 0);
    file->extend(layout.totalBytes);
    file->hash(header.data(), header.size());
    return file;
}

std::string writeStem(const Stem& stem, const std::filesystem::path& url, std::int64_t totalFrames) {
    const auto& name = stem.sourceName;
    require(stem.startFrame.has_value() && stem.sha256.has_value(), [&] { return name + "尚未確認。"; });
    const auto source = openRegular(stem.source);
    struct stat opened {};
    if (::fstat(source.get(), &opened) != 0) throwPlatformError("read", stem.source);
    require(fingerprint(source, stem.source) == *stem.sha256, [&] { return name + "已變更。請先另存尚未儲存的調整，再重新載入工作單。"; });

    const auto frameSize = static_cast<std::uint64_t>(stem.channels * (stem.bitDepth / 8));
    WaveLayout layout;
    auto output = openWave(url, stem.audioFormat, stem.channels, stem.sampleRate, stem.bitDepth, totalFrames, layout);
    const auto lead = frameSize * static_cast<std::uint64_t>(*stem.startFrame);
    require(lead + stem.payloadBytes <= layout.dataBytes, [&] { return name + "超出歌曲長度。"; });
    output->hashZeros(lead);

    // One pass over the source from its first byte: the audio is copied and the whole file hashed
    // on the way, so the second fingerprint covers exactly the bytes that were copied.
    thread_local std::vector<std::uint8_t> buffer(copyPiece);
    StreamingSHA256 sourceHash;
    const auto payloadStart = stem.dataOffset;
    const auto payloadEnd = stem.dataOffset + stem.payloadBytes;
    std::uint64_t position = 0;
    while (true) {
        // Pieces never straddle the start of the audio, so every piece is either header or audio.
        auto want = copyPiece;
        if (position < payloadStart) want = static_cast<std::size_t>(std::min<std::uint64_t>(want, payloadStart - position));
        else if (position < payloadEnd) want = static_cast<std::size_t>(std::min<std::uint64_t>(want, payloadEnd - position));
        const auto got = readFully(source.get(), buffer.data(), want, static_cast<std::int64_t>(position), stem.source);
        if (got == 0) break;
        sourceHash.update(buffer.data(), got);
        if (position >= payloadStart && position < payloadEnd) {
            output->write(buffer.data(), got, layout.headerBytes + lead + (position - payloadStart));
            output->hash(buffer.data(), got);
        }
        position += got;
        if (got < want) break;
    }
    require(position >= payloadEnd, [&] { return "讀取「" + name + "」時音訊提早結束。"; });
    require(sourceHash.hexDigest() == *stem.sha256 && unchangedSince(opened, source.get(), stem.source),
            [&] { return name + "匯出中已變更，請重新載入。"; });
    output->hashZeros(layout.totalBytes - layout.headerBytes - lead - stem.payloadBytes);
    return output->finish();
}

ClickSounds clickSounds(std::int64_t rate) {
    ClickSounds sounds;
    const auto length = rate / 80;
    const auto attack = rate > 999 ? rate / 1000 : 1;
    const auto make = [&](double k, double peak) {
        std::vector<std::int16_t> samples(static_cast<std::size_t>(std::max<std::int64_t>(length, 0)));
        for (std::int64_t i = 0; i < length; ++i) {
            const double fall = 1.0 - static_cast<double>(i) / static_cast<double>(length);
            const double envelope = std::min(static_cast<double>(i) / static_cast<double>(attack), 1.0) * (fall * fall);
            const double amplitude = envelope * peak;
            const double sample = std::sin(static_cast<double>(i) * k / static_cast<double>(rate)) * amplitude;
            samples[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(sample);  // towards zero
        }
        return samples;
    };
    sounds.normal = make(6283.185307179586, 9500);
    sounds.accented = make(10053.096491487338, 16000);
    return sounds;
}

std::string writeClick(const std::filesystem::path& url, std::int64_t frames, std::int64_t rate,
                       const std::vector<Click>& positions) {
    WaveLayout layout;
    auto output = openWave(url, 1, 1, rate, 16, frames, layout);
    const auto sounds = clickSounds(rate);
    const auto soundLength = static_cast<std::int64_t>(sounds.normal.size());
    std::vector<std::uint8_t> bytes;
    std::int64_t written = 0;  // frames already presented to the fingerprint
    for (std::size_t k = 0; k < positions.size(); ++k) {
        const auto frame = positions[k].frame;
        const auto next = k + 1 < positions.size() ? positions[k + 1].frame : frames;
        const auto length = std::min(next - frame, soundLength);
        // A click before the last one written, or at or after the end of the song, cannot be placed.
        require(length > 0 && frame >= written && frame < frames, "相鄰click無法在目前取樣率分開。");
        const auto& sound = positions[k].accent ? sounds.accented : sounds.normal;
        bytes.resize(static_cast<std::size_t>(length) * 2);
        for (std::int64_t i = 0; i < length; ++i) {
            const auto value = static_cast<std::uint16_t>(sound[static_cast<std::size_t>(i)]);
            bytes[static_cast<std::size_t>(2 * i)] = static_cast<std::uint8_t>(value);
            bytes[static_cast<std::size_t>(2 * i + 1)] = static_cast<std::uint8_t>(value >> 8);
        }
        output->write(bytes.data(), bytes.size(), layout.headerBytes + 2 * static_cast<std::uint64_t>(frame));
        output->hashZeros(2 * static_cast<std::uint64_t>(frame - written));
        output->hash(bytes.data(), bytes.size());
        written = frame + length;
    }
    output->hashZeros(layout.totalBytes - layout.headerBytes - 2 * static_cast<std::uint64_t>(written));
    return output->finish();
}

}  // namespace oravi
