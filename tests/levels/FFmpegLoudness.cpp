/*
 * Finds an ffmpeg executable and measures a file with FFmpeg's ebur128 filter, true peak on, as
 * the reference the level meter is checked against. ffmpegProgram searches PATH for it;
 * ffmpegLoudness runs it, cuts its standard error at "Summary:" and has summaryValue read the
 * integrated loudness and the true peak from that tail. Any failure is recorded as a failure of
 * the calling test, and nullopt is returned.
 */
#include "levels/FFmpegLoudness.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "support/RunProgram.h"

namespace oravi::test {

namespace {

// The number after `label` in the summary (the filter also prints running values before it).
std::optional<double> summaryValue(const std::string& summary, const std::string& label) {
    // The first occurrence of the label wins, so the caller passes only the text from "Summary:"
    // on.
    const auto at = summary.find(label);
    if (at == std::string::npos) return std::nullopt;
    const char* start = summary.c_str() + at + label.size();
    char* end = nullptr;
    // strtod skips leading spaces and also reads "-inf", which FFmpeg prints as the true peak of
    // silence; a label followed by no number leaves end at start and gives nullopt.
    const double value = std::strtod(start, &end);
    if (end == start) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::string> ffmpegProgram() {
    const char* path = std::getenv("PATH");
    // With PATH unset, /usr/bin and /bin are searched, in that order.
    std::istringstream folders(path ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        // An empty PATH entry stands for the current directory, as shells treat it.
        const auto candidate = std::filesystem::path(folder.empty() ? "." : folder) / "ffmpeg";
        // The first executable found in PATH order is returned.
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return std::nullopt;
}

std::optional<FFmpegLoudness> ffmpegLoudness(const std::string& ffmpeg, const std::filesystem::path& file) {
    // "-f null -" decodes and filters without writing any output, and -nostats keeps progress
    // lines out of standard error, where the filter prints its summary.
    const auto result = runProgram(ffmpeg, {"-hide_banner", "-nostats", "-i", file.string(), "-af",
                                            "ebur128=peak=true", "-f", "null", "-"});
    EXPECT_EQ(result.status, 0) << result.err;
    const auto summaryStart = result.err.find("Summary:");
    EXPECT_NE(summaryStart, std::string::npos) << result.err;
    // EXPECT_* does not stop the test, so the failures checked above still have to return here.
    if (result.status != 0 || summaryStart == std::string::npos) return std::nullopt;
    const auto summary = result.err.substr(summaryStart);
    const auto integrated = summaryValue(summary, "I:");
    const auto truePeak = summaryValue(summary, "Peak:");
    EXPECT_TRUE(integrated && truePeak) << summary;
    if (!integrated || !truePeak) return std::nullopt;
    return FFmpegLoudness{*integrated, *truePeak};
}

}  // namespace oravi::test
