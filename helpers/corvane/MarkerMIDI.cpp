/*
 * Builds a format-0 Standard MIDI File with one track, holding a song's tempo changes, meters and
 * cue markers as meta events sorted by tick. The file ends at a given tick.
 */
#include "MarkerMIDI.h"

#include <algorithm>
#include <string>

namespace corvane {

namespace {

struct Event {
    std::int64_t tick;
    int order;  // tempo 0, meter 1, marker 2: what a reader should see first at one tick
    std::vector<std::uint8_t> bytes;
};

// Writes a MIDI variable-length quantity: 7-bit groups, most significant first, with the high bit
// set on all but the last. For example, 200 becomes 0x81 0x48.
void putVariable(std::vector<std::uint8_t>& out, std::uint64_t value) {
    std::uint8_t groups[10];
    int count = 0;
    do {
        groups[count++] = static_cast<std::uint8_t>(value & 0x7f);
        value >>= 7;
    } while (value != 0);
    while (count > 1) out.push_back(groups[--count] | 0x80);
    out.push_back(groups[0]);
}

// Writes the low `bytes` bytes of value, big-endian.
void putBig(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

std::vector<std::uint8_t> meta(std::uint8_t type, const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> bytes{0xff, type};
    putVariable(bytes, data.size());
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

// Returns the smallest power with 2^power at least the denominator: 8 gives 3. The 0x58 meter
// event stores the denominator as this power.
std::uint8_t log2(std::int64_t denominator) {
    std::uint8_t power = 0;
    while ((std::int64_t{1} << power) < denominator) ++power;
    return power;
}

}  // namespace

std::vector<std::uint8_t> markerMIDI(const oravi::TempoMap& map, const std::vector<Cue>& cues,
                                     std::int64_t through) {
    std::vector<Event> events;
    for (const auto& tempo : map.tempos) {
        std::vector<std::uint8_t> data;
        putBig(data, static_cast<std::uint64_t>(tempo.microsecondsPerQuarter), 3);
        events.push_back({tempo.tick, 0, meta(0x51, data)});
    }
    for (const auto& meter : map.meters) {
        // 24 MIDI clocks per metronome click, 8 thirty-seconds per quarter: the usual values.
        events.push_back(
            {meter.tick, 1,
             meta(0x58, {static_cast<std::uint8_t>(meter.numerator), log2(meter.denominator), 24, 8})});
    }
    // A cue is never before the song's start; a damaged row must not make a negative delta.
    for (const auto& cue : cues)
        events.push_back(
            {std::max<std::int64_t>(cue.tick, 0), 2, meta(0x06, {cue.label.begin(), cue.label.end()})});
    // stable_sort keeps events of equal tick and kind in input order, for example two cues at one
    // tick.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });

    std::vector<std::uint8_t> track;
    std::int64_t now = 0;
    for (const auto& event : events) {
        // Deltas run from the previous event, never negative after the sort.
        putVariable(track, static_cast<std::uint64_t>(event.tick - now));
        track.insert(track.end(), event.bytes.begin(), event.bytes.end());
        now = event.tick;
    }
    // The end-of-track delta is zero when an event lies at or beyond `through`.
    putVariable(track, static_cast<std::uint64_t>(std::max(through, now) - now));
    track.insert(track.end(), {0xff, 0x2f, 0x00});

    // MThd, length 6, format 0, one track; the division follows as ticks per quarter.
    std::vector<std::uint8_t> file{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1};
    putBig(file, static_cast<std::uint64_t>(map.ppq), 2);
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    putBig(file, track.size(), 4);
    file.insert(file.end(), track.begin(), track.end());
    return file;
}

}  // namespace corvane
