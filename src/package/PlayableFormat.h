// The one rule for a WAV file a show package may hold: complete, exactly the song's length, at the
// show's rate, as many channels as its role has outputs, and an encoding the player decodes (integer
// PCM of 16, 24 or 32 bits, or 32-bit float). The package loader, the click placement and the
// handoff tool check it; the export writes only stems inspection found in such an encoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "wav/WAVParseResult.h"

namespace oravi {

bool isPlayableInShow(const WAVParseResult& audio, std::int64_t songLength, std::int64_t sampleRate,
                      std::size_t outputs);

// "{title}／{role}的WAV規格與Show不符。" or its English text, in the current language.
std::string unplayableFormatMessage(const std::string& title, const std::string& role);

}  // namespace oravi
