// Derives a tempo map and an end tick from the input. Every map that passes validate() must come
// back equal from "tempo.mid" (smf, then readSMF) and from "tempo.json".
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "base/Messages.h"
#include "tempo/TempoMap.h"

namespace {

constexpr std::int64_t roundTripMaxTick = 0x0FFFFFFF;

// Takes numbers from the input; once it is used up every number is the low end of its range.
class RoundTripInput {
public:
    RoundTripInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::int64_t inRange(std::int64_t low, std::int64_t high) {
        std::uint64_t raw = 0;
        for (int i = 0; i < 4 && offset_ < size_; ++i) raw = (raw << 8) | data_[offset_++];
        return low + static_cast<std::int64_t>(raw % static_cast<std::uint64_t>(high - low + 1));
    }

    std::uint8_t choice() { return offset_ < size_ ? data_[offset_++] : 0; }

    // Mostly increasing steps, sometimes a repeat, a step back or a long jump past the range.
    std::int64_t tickStep() {
        switch (choice() % 5) {
            case 0:
                return inRange(1, 960);
            case 1:
                return inRange(1, roundTripMaxTick);
            case 2:
                return inRange(-2, 0);
            case 3:
                return inRange(1, 0x7FFFFFFF);
            default:
                return inRange(1, 100000);
        }
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t offset_ = 0;
};

[[noreturn]] void roundTripFailure(const char* what) {
    std::fprintf(stderr, "tempo_roundtrip: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    RoundTripInput input(data, size);
    oravi::TempoMap map;
    map.ppq = input.choice() % 2 == 0 ? input.inRange(1, 32767) : input.inRange(-1, 70000);

    const auto tempoCount = input.inRange(0, 32);
    std::int64_t tick = input.choice() % 16 == 0 ? input.inRange(-1, 5) : 0;
    for (std::int64_t i = 0; i < tempoCount; ++i, tick += input.tickStep())
        map.tempos.push_back(
            {tick, input.choice() % 8 == 0 ? input.inRange(-1, 0x1000001) : input.inRange(1, 0xFFFFFF)});

    const auto meterCount = input.inRange(0, 32);
    tick = input.choice() % 16 == 0 ? input.inRange(-1, 5) : 0;
    for (std::int64_t i = 0; i < meterCount; ++i, tick += input.tickStep()) {
        const auto numerator = input.inRange(0, 256);
        const auto shape = input.choice();
        const std::int64_t denominator =
            shape % 8 == 7 ? input.inRange(-1, 130) : std::int64_t{1} << (shape % 8);
        map.meters.push_back({tick, numerator, denominator});
    }

    std::int64_t last = 0;
    for (const auto& tempo : map.tempos) last = std::max(last, tempo.tick);
    for (const auto& meter : map.meters) last = std::max(last, meter.tick);
    const auto through = std::min(roundTripMaxTick, last + input.inRange(0, roundTripMaxTick));

    try {
        map.validate();
    } catch (const oravi::ShowError&) {
        return 0;
    }
    if (!(oravi::TempoMap::readSMF(map.smf(through)) == map))
        roundTripFailure("tempo.mid reads back different");
    if (!(nlohmann::json::parse(oravi::tempoJSON(map)).get<oravi::TempoMap>() == map))
        roundTripFailure("tempo.json reads back different");
    return 0;
}
