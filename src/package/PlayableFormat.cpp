/*
 * Decides whether a parsed WAV header may be played as a stem and builds the message shown when it
 * may not.
 */
#include "package/PlayableFormat.h"

#include "base/Messages.h"

namespace oravi {

bool isPlayableInShow(const WAVParseResult& audio, std::int64_t songLength, std::int64_t sampleRate,
                      std::size_t outputs) {
    // A missing format or data chunk, a truncated file or a data offset of zero fails before any
    // field is compared.
    if (!audio.format || !audio.dataOffset || audio.truncated || *audio.dataOffset == 0) return false;
    // The sample count must equal the song length exactly, and the channels must equal the role's
    // output count, so a stereo role needs a two-channel file.
    if (!audio.sampleCount || static_cast<std::int64_t>(*audio.sampleCount) != songLength) return false;
    const auto& format = *audio.format;
    if (format.sampleRate != static_cast<std::uint64_t>(sampleRate) || format.channels != outputs)
        return false;
    return isSupportedEncoding(format);
}

std::string unplayableFormatMessage(const std::string& title, const std::string& role) {
    return uiText(title + "／" + role + "的WAV規格與Show不符。",
                  "The " + role + " WAV of " + title + " does not match the show format.");
}

}  // namespace oravi
