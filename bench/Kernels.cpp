// velmora-kernels: Google Benchmark cases for the inner loops the benchmark script's end-to-end
// ratios depend on. Every fixture is built in memory or in a temporary folder that is removed again.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "common/WaveFile.h"
#include "export/WaveWriter.h"
#include "package/PlaybackTimeline.h"
#include "package/TimelineReader.h"
#include "tempo/SampleClock.h"
#include "tempo/TempoMap.h"
#include "wav/WAVChunkReader.h"

namespace fs = std::filesystem;
using namespace oravi;

namespace {

constexpr std::int64_t rate = 48000;

// A tempo map with a tempo change on every bar and a few meter changes, all on bar lines.
TempoMap busyMap(int bars) {
    TempoMap map;
    map.ppq = 960;
    std::int64_t tick = 0;
    for (int bar = 0; bar < bars; ++bar) {
        map.tempos.push_back({tick, 400000 + (bar % 17) * 10000});
        const bool waltz = (bar / 16) % 2 == 1;
        if (bar % 16 == 0) map.meters.push_back({tick, waltz ? 3 : 4, 4});
        tick += map.ppq * (waltz ? 3 : 4);
    }
    map.validate();
    return map;
}

std::int64_t lastEventTick(const TempoMap& map) {
    std::int64_t last = 0;
    for (const auto& t : map.tempos) last = std::max(last, t.tick);
    for (const auto& m : map.meters) last = std::max(last, m.tick);
    return last;
}

// A 1 MiB window at the start of a 600-second stereo 24-bit BWF file.
void BM_ChunkWalk1MiB(benchmark::State& state) {
    tools::WaveFormat format;
    const std::uint64_t frames = 600 * rate;
    auto window = tools::waveHeader(format, frames, 3600ull * rate);
    const auto total = window.size() + frames * format.bytesPerFrame();
    window.resize(1 << 20, 0x55);
    for (auto _ : state) {
        auto result = WAVChunkReader::parse(std::span<const std::uint8_t>(window), total);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_ChunkWalk1MiB);

// Reading back a tempo.mid as the exporter writes it: 200 bars, a tempo change on each.
void BM_ReadSMF(benchmark::State& state) {
    const auto map = busyMap(200);
    const auto bytes = map.smf(lastEventTick(map) + map.ppq * 4);
    for (auto _ : state) {
        auto read = TempoMap::readSMF(bytes);
        benchmark::DoNotOptimize(read);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_ReadSMF);

// frameAt over ticks spread across a map of state.range(0) tempo events.
void BM_FrameAt(benchmark::State& state) {
    const auto map = busyMap(static_cast<int>(state.range(0)));
    const SampleClock clock(map, rate);
    const auto span = lastEventTick(map) + 1;
    std::vector<std::int64_t> ticks(4096);
    std::mt19937_64 random(9);
    for (auto& tick : ticks) tick = static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(span));
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(clock.frameAt(ticks[i]));
        i = (i + 1) & 4095;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_FrameAt)->Arg(1)->Arg(64)->Arg(1024);

void BM_ClickSounds(benchmark::State& state) {
    for (auto _ : state) {
        auto sounds = clickSounds(state.range(0));
        benchmark::DoNotOptimize(sounds);
    }
}
BENCHMARK(BM_ClickSounds)->Arg(44100)->Arg(48000)->Arg(96000);

// A song of `stems` stereo 24-bit stems of 10 seconds, on ports 1… and the front-of-house mix,
// built by hand as PlaybackTimeline::load would return it (the files are real, the fingerprints
// are not checked: that is load's job, measured by velmora-loadbench).
struct TinyPackage {
    fs::path folder;
    PlaybackTimeline timeline;

    explicit TinyPackage(int stems) {
        char name[] = "/tmp/velmora-kernels-XXXXXX";
        folder = ::mkdtemp(name);
        const std::int64_t frames = 10 * rate;
        tools::WaveFormat format;
        std::mt19937 random(3);
        std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
        std::vector<float> samples(static_cast<std::size_t>(frames) * 2);
        timeline.root = folder;
        timeline.manifest.sampleRate = rate;
        ShowManifest::Entry entry;
        entry.startFrame = 0;
        entry.endFrame = frames;
        entry.folder = "song";
        timeline.manifest.setlist.push_back(entry);
        timeline.outputChannels = 2 * stems;
        for (int s = 0; s < stems; ++s) {
            const auto url = folder / ("stem" + std::to_string(s) + ".wav");
            {
                tools::WaveFile file(url, format, static_cast<std::uint64_t>(frames));
                for (auto& x : samples) x = noise(random);
                file.appendSamples(samples.data(), samples.size());
                file.finish();
            }
            std::vector<std::uint8_t> head(4096);
            FILE* in = std::fopen(url.c_str(), "rb");
            const auto got = std::fread(head.data(), 1, head.size(), in);
            std::fclose(in);
            head.resize(got);
            PlaybackTimeline::Clip clip;
            clip.url = url;
            clip.from = 0;
            clip.until = frames;
            clip.audio = WAVChunkReader::parse(head, fs::file_size(url));
            clip.ports = {2 * s + 1, 2 * s + 2};
            clip.foh = true;
            timeline.clips.push_back(std::move(clip));
        }
    }
    ~TinyPackage() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

// One 1024-frame block, walking through the song and wrapping at its end.
void BM_TimelineReaderBlock(benchmark::State& state) {
    const TinyPackage package(static_cast<int>(state.range(0)));
    TimelineReader reader(package.timeline, 0);
    constexpr std::int64_t blockFrames = 1024;
    std::vector<float> block(static_cast<std::size_t>(blockFrames * package.timeline.lanes()));
    const auto frames = package.timeline.frames();
    std::int64_t start = 0;
    for (auto _ : state) {
        reader.read(start, blockFrames, block.data());
        benchmark::DoNotOptimize(block.data());
        start += blockFrames;
        if (start + blockFrames > frames) start = 0;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * blockFrames);
    state.counters["x_realtime"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * blockFrames / rate, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TimelineReaderBlock)->Arg(1)->Arg(8);

}  // namespace

BENCHMARK_MAIN();
