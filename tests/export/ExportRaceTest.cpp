/*
 * Checks that exporting is all or nothing. Two threads export one loaded show to the same
 * destination a hundred times, and exactly one must win. A child process running the --export
 * command is killed after growing delays. Either way the destination must be absent or a package
 * that PlaybackTimeline::load accepts, and stagingLeft finds any hidden ".showpack-" folders left
 * behind.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "export/PackageWriter.h"
#include "package/PlaybackTimeline.h"
#include "support/Environment.h"
#include "support/ShowFixture.h"

namespace oravi {
namespace {

namespace fs = std::filesystem;

// Looks only at the top level of folder and collects the entries whose names begin with
// ".showpack-".
std::vector<std::string> stagingLeft(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(folder))
        if (item.path().filename().string().starts_with(".showpack-"))
            names.push_back(item.path().filename().string());
    return names;
}

// Each round uses a new target name, so a package from an earlier round cannot decide the next
// race.
TEST(ExportRace, TwoExportsToOneDestinationLeaveExactlyOnePackageAndNoStaging) {
    test::ScopedLanguage zh("zh");
    test::ShowFixture show;
    show.addDefaultStems("songs/a");
    const auto loaded = show.load();
    test::TempDir out;
    for (int round = 0; round < 100; ++round) {
        const auto target = out / ("race-" + std::to_string(round));
        // Each thread writes only its own slot, and the slots are read only after both joins.
        std::string failures[2];
        bool won[2] = {false, false};
        std::thread racers[2];
        for (int i = 0; i < 2; ++i)
            racers[i] = std::thread([&, i] {
                try {
                    Velmora::exportShow(loaded, target);
                    won[i] = true;
                } catch (const std::exception& error) {
                    failures[i] = error.what();
                }
            });
        for (auto& racer : racers) racer.join();
        // won must differ between the two threads: exactly one export may succeed.
        ASSERT_NE(won[0], won[1]) << "round " << round << ": " << failures[0] << " / " << failures[1];
        const auto& loser = won[0] ? failures[1] : failures[0];
        // The loser must fail with one of these two fixed messages; they are in zh because of the
        // ScopedLanguage above.
        EXPECT_TRUE(loser == "已存在同名演出包，請用新名稱。" || loser == "已有同名演出包，原有檔案保留。")
            << loser;
        EXPECT_NO_THROW(PlaybackTimeline::load(target));
    }
    // Racing exports must not leave any staging folder, unlike the kill test, which has to clear
    // them.
    EXPECT_TRUE(stagingLeft(out.path()).empty());
}

// The exporter killed at any moment leaves the destination either absent or complete; only a hidden
// staging folder of its own may remain.
TEST(ExportKill, KilledAtAnyPointLeavesNoPartialPackage) {
    test::ShowFixture show;
    // Each of the six stereo 24-bit stems is 960000 frames, about 5.76 MB, so the export takes
    // long enough to be killed partway through.
    for (int stem = 0; stem < 6; ++stem)
        show.addStem("songs/a", "stem" + std::to_string(stem) + ".wav", test::pcmFormat(2, 48000, 24),
                     48000 * 20, std::nullopt, stem + 1);
    show.worksheet["patch"] = nlohmann::json::array();
    // Stem k uses ports 2k+1 and 2k+2, which gives ports 1 to 12; click gets port 20.
    for (int stem = 0; stem < 6; ++stem)
        show.worksheet["patch"].push_back({{"role", "stem" + std::to_string(stem)},
                                           {"destination", "FOH"},
                                           {"ports", {2 * stem + 1, 2 * stem + 2}}});
    show.worksheet["patch"].push_back({{"role", "click"}, {"destination", "IEM"}, {"ports", {20}}});
    show.revision()["lengthFrames"] = 48000 * 20;
    // The child reads the worksheet from disk, so it must be saved before forking.
    show.save();
    test::TempDir out;
    for (int point = 0; point < 12; ++point) {
        const auto target = out / ("killed-" + std::to_string(point));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Sends the child's standard output and error to /dev/null, so its output stays out of
            // the test log.
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            // If execl returns, it has failed, and the child exits at once with status 127.
            const std::string exe = VELMORA_EXE;
            ::execl(exe.c_str(), exe.c_str(), "--export", show.worksheetPath().c_str(), target.c_str(),
                    nullptr);
            ::_exit(127);
        }
        // Kills at 0, 40, …, 440 ms after the fork; point 0 may kill the child before it has even
        // started exporting.
        std::this_thread::sleep_for(std::chrono::milliseconds(40 * point));
        ::kill(child, SIGKILL);
        // waitpid reaps the killed child, so it has stopped writing before the target is checked.
        int status = 0;
        ::waitpid(child, &status, 0);
        if (fs::exists(target)) {
            EXPECT_NO_THROW(PlaybackTimeline::load(target)) << "kill point " << point;
        }
        // A killed exporter may leave its staging folder, so each round clears it.
        for (const auto& name : stagingLeft(out.path())) fs::remove_all(out / name);
    }
}

}  // namespace
}  // namespace oravi
