// velmora-loadbench <package> [runs]
//
// Times PlaybackTimeline::load on one package: `runs` loads (default 5) after one untimed warm-up
// load, and prints the median in seconds on one line (then the minimum and maximum on standard
// error).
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
            const auto stop = std::chrono::steady_clock::now();
            clips = std::min(clips, timeline.clips.size());
            seconds.push_back(std::chrono::duration<double>(stop - start).count());
        }
        std::sort(seconds.begin(), seconds.end());
        const auto n = seconds.size();
        const double median = n % 2 ? seconds[n / 2] : (seconds[n / 2 - 1] + seconds[n / 2]) / 2;
        std::printf("%.6f\n", median);
        std::fprintf(stderr, "%zu clips, %d runs, min %.6f s, max %.6f s\n", clips, runs, seconds.front(),
                     seconds.back());
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "velmora-loadbench: " << error.what() << "\n";
        return 1;
    }
}
