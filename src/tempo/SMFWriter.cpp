// Writes "tempo.mid". Track 1 carries the map, track 2 a single note spanning the song so that a
// DAW importing the file sees the song's length. Read back, the file gives an equal map.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <set>
#include <stdexcept>
#include <string>

#include "tempo/TempoMap.h"

namespace oravi {

namespace {

using Bytes = std::vector<std::uint8_t>;

// The SMF variable-length quantity of 0 to `largestTick`: seven bits a byte, most significant first.
void midiVLQ(Bytes& out, std::int64_t value) {
    std::uint8_t groups[4];
    int count = 0;
    do {
        groups[count++] = static_cast<std::uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value > 0);
    while (count > 1) out.push_back(static_cast<std::uint8_t>(groups[--count] | 0x80));
    out.push_back(groups[0]);
}

void bigEndian(Bytes& out, std::int64_t value, int count) {
    for (int position = 0; position < count; ++position)
        out.push_back(static_cast<std::uint8_t>((value >> (8 * (count - 1 - position))) & 0xFF));
}

void append(Bytes& out, std::initializer_list<std::uint8_t> bytes) { out.insert(out.end(), bytes); }

void chunk(Bytes& out, const char* type, const Bytes& data) {
    out.insert(out.end(), type, type + 4);
    bigEndian(out, static_cast<std::int64_t>(data.size()), 4);
    out.insert(out.end(), data.begin(), data.end());
}

Bytes tempoTrack(const TempoMap& map, std::int64_t through) {
    std::map<std::int64_t, const TempoEvent*> tempos;
    std::map<std::int64_t, const MeterEvent*> meters;
    std::set<std::int64_t> ticks;
    for (const auto& tempo : map.tempos) {
        tempos[tempo.tick] = &tempo;
        ticks.insert(tempo.tick);
    }
    for (const auto& meter : map.meters) {
        meters[meter.tick] = &meter;
        ticks.insert(meter.tick);
    }

    Bytes track;
    std::int64_t previous = 0;
    for (const auto tick : ticks) {
        midiVLQ(track, tick - previous);
        previous = tick;
        const auto tempo = tempos.find(tick);
        const auto meter = meters.find(tick);
        if (tempo != tempos.end()) {
            append(track, {0xFF, 0x51, 0x03});
            bigEndian(track, tempo->second->microsecondsPerQuarter, 3);
            if (meter != meters.end()) track.push_back(0x00);  // the meter follows on the same tick
        }
        if (meter != meters.end()) {
            append(track, {0xFF, 0x58, 0x04, static_cast<std::uint8_t>(meter->second->numerator),
                           static_cast<std::uint8_t>(
                               std::countr_zero(static_cast<std::uint64_t>(meter->second->denominator))),
                           0x18, 0x08});  // 24 MIDI clocks a click, 8 32nd notes a quarter
        }
    }
    midiVLQ(track, through - previous);
    append(track, {0xFF, 0x2F, 0x00});
    return track;
}

Bytes lengthTrack(std::int64_t through) {
    Bytes track{0x00, 0x9F, 0x00, 0x01};  // note on, channel 16, key 0, velocity 1
    midiVLQ(track, through);
    append(track, {0x8F, 0x00, 0x00, 0x00, 0xFF, 0x2F, 0x00});  // note off, then End of Track
    return track;
}

}  // namespace

std::vector<std::uint8_t> TempoMap::smf(std::int64_t through) const {
    std::int64_t lastEvent = 0;
    for (const auto& tempo : tempos) lastEvent = std::max(lastEvent, tempo.tick);
    for (const auto& meter : meters) lastEvent = std::max(lastEvent, meter.tick);
    if (through < lastEvent || through > largestTick)
        throw std::invalid_argument("tempo.mid end tick " + std::to_string(through) +
                                    " lies outside the map's events and the tick range");

    Bytes file;
    Bytes header;
    append(header, {0x00, 0x01, 0x00, 0x02});  // Type 1, two tracks
    bigEndian(header, ppq, 2);
    chunk(file, "MThd", header);
    chunk(file, "MTrk", tempoTrack(*this, through));
    chunk(file, "MTrk", lengthTrack(through));
    return file;
}

}  // namespace oravi
