#include "model/ShowRules.h"

namespace oravi {

bool ShowRules::isAllowedSampleRate(std::int64_t sampleRate) {
    return sampleRate == 44100 || sampleRate == 48000 || sampleRate == 88200 || sampleRate == 96000;
}

bool ShowRules::isMonoOrStereo(std::size_t portCount) { return portCount == 1 || portCount == 2; }

bool ShowRules::routesSafely(const std::string& role, ShowProject::Destination destination) {
    using Destination = ShowProject::Destination;
    const bool toIEM = role == "click" || role == "guide";
    const bool toControl = role == "ltc";
    return (!toIEM || destination == Destination::iem) && (!toControl || destination == Destination::control);
}

Velmora::FrameRange Velmora::offsetRange(std::int64_t sampleRate) {
    return {0, ShowRules::longestSongFrames(sampleRate)};
}

}  // namespace oravi
