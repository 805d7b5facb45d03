#include "inspect/InspectionTexts.h"

namespace oravi {

std::string stored(const StoredText& text, const std::vector<std::string>& values) {
    std::string result;
    std::size_t next = 0;
    std::string_view rest = text.zh;
    while (true) {
        const auto mark = rest.find("{}");
        if (mark == std::string_view::npos) break;
        result.append(rest.substr(0, mark));
        if (next < values.size()) result += values[next++];
        rest.remove_prefix(mark + 2);
    }
    result.append(rest);
    return result;
}

namespace InspectionTexts {

const std::vector<StoredText>& all() {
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
