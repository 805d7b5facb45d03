/*
 * Implements the shared show checks as plain lookups over the constants in ShowRules. It also
 * builds the one message that lists the allowed sample rates in the current language.
 */
#include "model/ShowRules.h"

#include <algorithm>
#include <cstdio>

#include "base/Messages.h"

namespace oravi {

bool ShowRules::isAllowedSampleRate(std::int64_t sampleRate) {
    return std::find(allowedSampleRates.begin(), allowedSampleRates.end(), sampleRate) !=
           allowedSampleRates.end();
}

std::string ShowRules::allowedSampleRatesText() {
    const bool english = ShowLanguage::english();
    std::string text;
    for (std::size_t i = 0; i < allowedSampleRates.size(); ++i) {
        // Every rate except the first gets a separator before it. A list separator goes between
        // rates and "or" goes before the last rate, giving "44.1, 48, 88.2 or 96".
        if (i > 0)
            text += i + 1 < allowedSampleRates.size() ? (english ? ", " : "、") : (english ? " or " : "或");
        char kilohertz[16];
        // %g drops trailing zeros, so 48000 prints as 48 and 44100 as 44.1.
        std::snprintf(kilohertz, sizeof kilohertz, "%g", static_cast<double>(allowedSampleRates[i]) / 1000.0);
        text += kilohertz;
    }
    return text + " kHz";
}

bool ShowRules::isMonoOrStereo(std::size_t portCount) { return portCount == 1 || portCount == 2; }

bool ShowRules::isReservedRole(std::string_view role) { return role == clickRole || role == ltcRole; }

bool ShowRules::routesSafely(const std::string& role, ShowProject::Destination destination) {
    using Destination = ShowProject::Destination;
    const bool toIEM = role == clickRole || role == guideRole;
    const bool toControl = role == ltcRole;
    // A role other than click, guide or ltc passes for any destination.
    return (!toIEM || destination == Destination::iem) && (!toControl || destination == Destination::control);
}

Velmora::FrameRange Velmora::offsetRange(std::int64_t sampleRate) {
    return {0, ShowRules::longestSongFrames(sampleRate)};
}

}  // namespace oravi
