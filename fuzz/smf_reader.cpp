// Any bytes either fail with a ShowError or give a valid map that survives writing and reading.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/Messages.h"
#include "tempo/TempoMap.h"

namespace {
[[noreturn]] void smfReaderFailure(const char* what) {
    std::fprintf(stderr, "smf_reader: %s\n", what);
    std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    oravi::TempoMap map;
    try {
        map = oravi::TempoMap::readSMF(bytes);
    } catch (const oravi::ShowError&) {
        return 0;  // any other exception escapes and is reported as a crash
    }
    map.validate();
    std::int64_t through = 0;
    for (const auto& tempo : map.tempos) through = std::max(through, tempo.tick);
    for (const auto& meter : map.meters) through = std::max(through, meter.tick);
    if (!(oravi::TempoMap::readSMF(map.smf(through)) == map))
        smfReaderFailure("written map reads back different");
    return 0;
}
