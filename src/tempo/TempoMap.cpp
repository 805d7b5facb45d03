/*
 * Checks a tempo map against what a Standard MIDI File can hold, and converts maps and their
 * events to and from JSON. validate only reads the map and stops at the first broken rule. The
 * JSON readers fill fields without checking them, so a decoded map still needs validate before it
 * is used as a valid one.
 */
#include "tempo/TempoMap.h"

#include "base/JSONFields.h"
#include "base/JSONText.h"
#include "base/Messages.h"

namespace oravi {

namespace {

template <class Event>
bool ticksInRangeAndIncreasing(const std::vector<Event>& events) {
    // Range is checked on every event first, then strict order between neighbours, so equal ticks
    // fail as well as falling ones.
    for (const auto& event : events)
        if (event.tick < 0 || event.tick > largestTick) return false;
    for (std::size_t i = 1; i < events.size(); ++i)
        if (events[i].tick <= events[i - 1].tick) return false;
    return true;
}

bool isPowerOfTwoUpTo64(std::int64_t value) {
    return value == 1 || value == 2 || value == 4 || value == 8 || value == 16 || value == 32 || value == 64;
}

}  // namespace

void TempoMap::validate() const {
    require(ppq >= 1 && ppq <= 32767, "MIDI PPQ須在1至32767。", "The MIDI PPQ must lie between 1 and 32767.");
    require(!tempos.empty() && tempos.front().tick == 0 && !meters.empty() && meters.front().tick == 0,
            "速度與拍號都須從tick 0開始。", "Both the tempo and the meter must start at tick 0.");
    for (const auto& tempo : tempos)
        require(tempo.microsecondsPerQuarter >= 1 && tempo.microsecondsPerQuarter <= 0xFFFFFF,
                "MIDI速度超出可表示範圍。", "A tempo is out of the range a MIDI file can hold.");
    // Requiring (4 * ppq) % denominator == 0 keeps beat lengths whole: ppq 6 allows 8 (24 / 8 = 3)
    // but not 16, since 24 % 16 is 8.
    for (const auto& meter : meters)
        require(meter.numerator >= 1 && meter.numerator <= 255 && isPowerOfTwoUpTo64(meter.denominator) &&
                    (4 * ppq) % meter.denominator == 0,
                "拍號超出支援範圍，或PPQ無法精確表示該拍號。",
                "A meter is out of the supported range, or the PPQ cannot express it exactly.");
    // The tempo and meter order checks share this one message.
    const auto orderMessage = [] {
        return uiText("速度或拍號事件須照tick排序，每種事件在單一tick只能出現一次。",
                      "Tempo and meter events must be in tick order, at most one of each kind on a tick.");
    };
    require(ticksInRangeAndIncreasing(tempos), orderMessage);
    require(ticksInRangeAndIncreasing(meters), orderMessage);
}

void to_json(nlohmann::json& out, const TempoEvent& event) {
    out = {{"tick", event.tick}, {"microsecondsPerQuarter", event.microsecondsPerQuarter}};
}

void from_json(const nlohmann::json& in, TempoEvent& event) {
    using namespace jsonfield;
    event.tick = int64(required(in, "tick"));
    event.microsecondsPerQuarter = int64(required(in, "microsecondsPerQuarter"));
}

void to_json(nlohmann::json& out, const MeterEvent& event) {
    out = {{"tick", event.tick}, {"numerator", event.numerator}, {"denominator", event.denominator}};
}

void from_json(const nlohmann::json& in, MeterEvent& event) {
    using namespace jsonfield;
    event.tick = int64(required(in, "tick"));
    event.numerator = int64(required(in, "numerator"));
    event.denominator = int64(required(in, "denominator"));
}

void to_json(nlohmann::json& out, const TempoMap& map) {
    out = {{"ppq", map.ppq}, {"tempos", map.tempos}, {"meters", map.meters}};
}

void from_json(const nlohmann::json& in, TempoMap& map) {
    using namespace jsonfield;
    map.ppq = int64(required(in, "ppq"));
    // Clearing first means that decoding into a reused map replaces its events instead of
    // appending to them.
    map.tempos.clear();
    for (const auto& event : array(required(in, "tempos"))) map.tempos.push_back(event.get<TempoEvent>());
    map.meters.clear();
    for (const auto& event : array(required(in, "meters"))) map.meters.push_back(event.get<MeterEvent>());
}

std::string tempoJSON(const TempoMap& map) { return json(nlohmann::json(map)); }

}  // namespace oravi
