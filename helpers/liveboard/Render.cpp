#include "Render.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "FloatWAVWriter.h"
#include "package/ClickPlacement.h"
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
    // The click is an in-ear signal: it joins the port lanes only, never the front-of-house pair.
    // It has a lane of its own (no stem may use the click row's port), so adding it there leaves
    // every other lane exactly as the reader mixed it.
    std::optional<TimelineReader> clicks;
    std::vector<float> clickBlock;
    std::vector<std::size_t> clickLanes;
    if (!fohOnly) {
        auto clickOnly = clickTimeline(timeline);
        for (const auto& clip : clickOnly.clips)
            for (const auto port : clip.ports) clickLanes.push_back(static_cast<std::size_t>(port - 1));
        std::sort(clickLanes.begin(), clickLanes.end());
        clickLanes.erase(std::unique(clickLanes.begin(), clickLanes.end()), clickLanes.end());
        clicks.emplace(std::move(clickOnly), options.from);
        clickBlock.resize(static_cast<std::size_t>(blockFrames * lanes));
    }
    FloatWAVWriter writer(*options.render,
                          static_cast<std::uint16_t>(std::min<std::int64_t>(channels, 0xFFFF)),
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
            if (clicks) {
                clicks->read(options.from + done, count, clickBlock.data());
                for (std::int64_t f = 0; f < count; ++f)
                    for (const auto lane : clickLanes)
                        block[f * lanes + lane] += clickBlock[f * lanes + lane];
            }
            writer.append(block.data(), static_cast<std::uint64_t>(count));
        }
        done += count;
    }
    writer.finish();
    return frames;
}

}  // namespace oravi::liveboard
