#include "Render.h"

#include <algorithm>
#include <vector>

#include "FloatWAVWriter.h"
#include "package/TimelineReader.h"

namespace oravi::liveboard {

namespace {

// Large enough that per-block work (finding active clips, one pread per clip) is noise, small
// enough that the block and the reader's byte buffer stay in cache.
constexpr std::int64_t blockFrames = 4096;

}  // namespace

std::int64_t render(const PlaybackTimeline& timeline, const Options& options) {
    const auto frames = options.frames.value_or(std::max<std::int64_t>(0, timeline.frames() - options.from));
    const auto lanes = timeline.lanes();
    const bool fohOnly = options.lanes == Lanes::foh;
    const auto channels = fohOnly ? 2 : lanes;

    TimelineReader reader(timeline, options.from);
    FloatWAVWriter writer(*options.render, static_cast<std::uint16_t>(std::min<std::int64_t>(channels, 0xFFFF)),
                          static_cast<std::uint32_t>(timeline.rate()), static_cast<std::uint64_t>(frames));
    std::vector<float> block(static_cast<std::size_t>(blockFrames * lanes));
    std::vector<float> pair(fohOnly ? static_cast<std::size_t>(blockFrames * 2) : 0);
    for (std::int64_t done = 0; done < frames;) {
        const auto count = std::min(blockFrames, frames - done);
        reader.read(options.from + done, count, block.data());
        if (fohOnly) {
            for (std::int64_t f = 0; f < count; ++f) {
                pair[2 * f] = block[f * lanes + timeline.outputChannels];
                pair[2 * f + 1] = block[f * lanes + timeline.outputChannels + 1];
            }
            writer.append(pair.data(), static_cast<std::uint64_t>(count));
        } else {
            writer.append(block.data(), static_cast<std::uint64_t>(count));
        }
        done += count;
    }
    writer.finish();
    return frames;
}

}  // namespace oravi::liveboard
