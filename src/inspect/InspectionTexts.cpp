/*
 * Puts values into the "{}" marks of stored texts and keeps the list of every stored text for
 * display.
 */
#include "inspect/InspectionTexts.h"

namespace oravi {

std::string filledIn(std::string_view pattern, const std::vector<std::string>& values) {
    std::string result;
    std::size_t next = 0;
    while (true) {
        // Marks beyond the values are dropped and extra values ignored: "a{}b{}" with the single
        // value "x" gives "axb".
        const auto mark = pattern.find("{}");
        if (mark == std::string_view::npos) break;
        result.append(pattern.substr(0, mark));
        if (next < values.size()) result += values[next++];
        pattern.remove_prefix(mark + 2);
    }
    result.append(pattern);
    return result;
}

namespace InspectionTexts {

const std::vector<StoredText>& all() {
    // Built once, on the first call; C++ makes this local static initialization thread-safe.
    static const std::vector<StoredText> texts{
        placementUnread,     placementManual,    placementUnconfirmed, placementBWF,
        placementCommon,     tempoFromWorksheet, tempoNotSet,          offsetOutOfRange,
        bwfKeptForReference, startUnconfirmed,   paddedBefore,         reservedRole,
        unknownRole,         nameNotUTF8,        incompleteOrTooLong,  unsupportedEncoding,
        sampleRateMismatch,  channelsMismatch,   namedStemMissing,     roleTwice,
        identicalContent,    lengthUncovered,    lengthsDiffer,        tempoOutsideAudio,
        cueUnusable,         tooManyClicks,      oneNonFiniteSample,   nonFiniteSamples,
    };
    return texts;
}

}  // namespace InspectionTexts

}  // namespace oravi
