// velmora-loadbench <package> [runs]
//
// Times PlaybackTimeline::load on one package: `runs` loads (default 5) after one untimed warm-up
// load, and prints the median in seconds on the first line. Then renders the whole show, every
// lane, through one TimelineReader in blocks of 4096 frames and prints the seconds that took on the
// second line (the package's files were just read, so the cache is warm for it as for the load).
// Details go to standard error.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "package/PlaybackTimeline.h"
#include "package/TimelineReader.h"

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: velmora-loadbench <package> [runs]\n";
        return 2;
    }
    try {
        const std::filesystem::path package = argv[1];
        const int runs = argc == 3 ? std::max(1, std::atoi(argv[2])) : 5;
        std::size_t clips = oravi::PlaybackTimeline::load(package).clips.size();
        std::vector<double> seconds;
        for (int i = 0; i < runs; ++i) {
            const auto start = std::chrono::steady_clock::now();
            const auto timeline = oravi::PlaybackTimeline::load(package);
            seconds.push_back(secondsSince(start));
            clips = std::min(clips, timeline.clips.size());
        }
        std::sort(seconds.begin(), seconds.end());
        const auto n = seconds.size();
        const double median = n % 2 ? seconds[n / 2] : (seconds[n / 2 - 1] + seconds[n / 2]) / 2;
        std::printf("%.6f\n", median);
        std::fprintf(stderr, "%zu clips, %d runs, min %.6f s, max %.6f s\n", clips, runs, seconds.front(),
                     seconds.back());

        oravi::TimelineReader reader(oravi::PlaybackTimeline::load(package), 0);
        const auto frames = reader.timeline().frames();
        const auto lanes = reader.timeline().lanes();
        constexpr std::int64_t block = 4096;
        std::vector<float> samples(static_cast<std::size_t>(block * lanes));
        double checksum = 0;  // keeps the mixing from being optimised away
        const auto start = std::chrono::steady_clock::now();
        for (std::int64_t at = 0; at < frames; at += block) {
            const auto count = std::min(block, frames - at);
            reader.read(at, count, samples.data());
            checksum += samples[0];
        }
        const double rendering = secondsSince(start);
        std::printf("%.6f\n", rendering);
        std::fprintf(stderr, "rendered %lld frames × %lld lanes in %.3f s (checksum %g)\n",
                     static_cast<long long>(frames), static_cast<long long>(lanes), rendering, checksum);
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "velmora-loadbench: " << error.what() << "\n";
        return 1;
    }
}
