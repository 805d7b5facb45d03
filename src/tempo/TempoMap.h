// A song revision's musical time: tick resolution, tempo changes and meter changes.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace oravi {

class SampleClock;

struct TempoEvent {
    std::int64_t tick = 0;                    // ticks from the start of the song
    std::int64_t microsecondsPerQuarter = 0;  // 500000 is 120 quarter notes per minute
    bool operator==(const TempoEvent&) const = default;
};

struct MeterEvent {
    std::int64_t tick = 0;         // ticks from the start of the song
    std::int64_t numerator = 0;    // beats per bar
    std::int64_t denominator = 0;  // note value of one beat: 4 is a quarter note
    bool operator==(const MeterEvent&) const = default;
};

// The largest tick a Standard MIDI File can reach: the largest four-byte variable-length quantity.
inline constexpr std::int64_t largestTick = 0x0FFFFFFF;

struct TempoMap {
    std::int64_t ppq = 0;  // ticks per quarter note
    std::vector<TempoEvent> tempos;
    std::vector<MeterEvent> meters;

    bool operator==(const TempoMap&) const = default;

    // Accepts only maps a Standard MIDI File can carry exactly; fails with ShowError naming the
    // first broken rule. Never repairs the map.
    void validate() const;

    // Reads a Standard MIDI File (Type 0 or 1, PPQ time base) into a validated map.
    static TempoMap readSMF(const std::vector<std::uint8_t>& bytes);

    // The content of "tempo.mid": a Type 1 Standard MIDI File whose first track holds every tempo
    // and meter event and whose second track holds one note from tick 0 to `through`, so that the
    // file has the song's length. The map must be valid; `through` must lie between the map's last
    // event tick and `largestTick`, otherwise std::invalid_argument (a file with a negative or
    // five-byte delta would be unreadable).
    std::vector<std::uint8_t> smf(std::int64_t through) const;

    // The clock of this map at a sample rate (declared in tempo/SampleClock.h).
    SampleClock clock(std::int64_t sampleRate) const;
};

// The JSON form: every key required, integers only; decoding does not validate.
void to_json(nlohmann::json& out, const TempoEvent& event);
void from_json(const nlohmann::json& in, TempoEvent& event);
void to_json(nlohmann::json& out, const MeterEvent& event);
void from_json(const nlohmann::json& in, MeterEvent& event);
void to_json(nlohmann::json& out, const TempoMap& map);
void from_json(const nlohmann::json& in, TempoMap& map);

// The content of "tempo.json": the JSON form through the program's one JSON writer.
std::string tempoJSON(const TempoMap& map);

}  // namespace oravi
