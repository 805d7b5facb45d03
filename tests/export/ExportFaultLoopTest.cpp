// Every write call a clean export makes, failed in turn: once alone, and from then on with every
// later call failing too (the clean-up's removals included). Each run must end with one clear
// message or, for a failure the export may ignore, with the complete package; nothing else may
// remain, the sources must be untouched and no descriptor may stay open.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iostream>

#include "ReplayedSongShow.h"
#include "base/Messages.h"
#include "base/PlatformError.h"
#include "export/PackageWriter.h"
#include "io/WriteCalls.h"
#include "support/Environment.h"
#include "support/FaultInjector.h"
#include "support/FolderState.h"
#include "support/ShowFixture.h"
#include "support/TempDir.h"

namespace oravi::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Mode = FaultInjector::Mode;

// How a run ended: the package was made, or the failure the command would print.
struct Outcome {
    bool succeeded = false;
    std::string message;
};

// Runs the action and keeps its failure as the command line reports it. Only the program's own
// error and the platform's error may end an export; anything else fails the test.
template <class Action>
Outcome outcomeOf(Action action) {
    try {
        action();
        return {true, ""};
    } catch (const ShowError& error) {
        return {false, error.what()};
    } catch (const PlatformError& error) {
        return {false, error.what()};
    } catch (const std::exception& error) {
        ADD_FAILURE() << "unexpected exception type: " << error.what();
        return {false, error.what()};
    }
}

// The message for the injected failure alone: the platform's text for the file it hit, or the
// rename message with its errno.
std::string expectedMessage(const FaultInjector& faults, const std::string& point) {
    const int error = faults.injectedError();
    if (point.starts_with("renameNoReplace "))
        return "演出包無法完成搬移（系統錯誤" + std::to_string(error) + "）。";
    std::string text = "\"";
    text += faults.injectedPath().filename().string();
    text += "\": ";
    text += std::strerror(error);
    return text + ".";
}

// Two songs in the setlist three times (e1 and e3 share a revision, so e3 is linked), written by
// two writers side by side.
class ExportFaultLoop : public ::testing::Test {
protected:
    ScopedLanguage language{"zh"};
    ShowFixture show;
    TempDir out;

    void SetUp() override { playSongsABA(show); }

    // The second writer starts once the first has its song folder, so both make the same calls
    // in every run; how their file calls interleave afterwards does not change any call's name.
    // The export itself runs exactly as in production.
    static void serialiseFolderCreation(FaultInjector& faults) {
        faults.holdUntilCreated(".showpack-*/Songs/e2/", ".showpack-*/Songs/e1/");
    }

    // Exports with `point` failing and checks how the run ended. A run may succeed only when the
    // failure cannot harm the package (`afterRename`, or closing a folder already flushed), and then
    // the package must equal the clean one. Otherwise it ends with one clear message, and nothing but
    // (with every removal failing) the hidden staging folder is left. Either way the sources are
    // untouched and no descriptor stays open. Returns whether the failure was injected.
    bool failsCleanly(const LoadedShow& loaded, const fs::path& target, const std::string& point, Mode mode,
                      bool afterRename, const std::map<std::string, std::string>& package) {
        SCOPED_TRACE((mode == Mode::once ? "once: " : "from then on: ") + point);
        const auto sources = digests(show.root());
        const auto descriptors = openDescriptorNames();
        FaultInjector faults(out.path());
        serialiseFolderCreation(faults);
        faults.failAt(point, mode);
        Outcome outcome;
        {
            ScopedWriteCalls scoped(faults.calls());
            outcome = outcomeOf([&] { Velmora::exportShow(loaded, target); });
        }
        EXPECT_TRUE(faults.injected());

        if (outcome.succeeded) {
            const bool harmless =
                afterRename || (point.starts_with("close ") && point.find("/ #") != std::string::npos);
            EXPECT_TRUE(harmless) << "the export ignored the failure";
            EXPECT_EQ(digests(target), package);
            fs::remove_all(target);
        } else {
            EXPECT_FALSE(outcome.message.empty());
            EXPECT_EQ(outcome.message.find('\n'), std::string::npos) << outcome.message;
            if (mode == Mode::once) {
                EXPECT_THAT(outcome.message, ::testing::EndsWith(expectedMessage(faults, point)));
            }
            EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
            // With every removal failing too, the hidden staging folder is all that may stay.
            auto left = namesIn(out.path());
            if (mode == Mode::fromThenOn && left.size() == 1 && left.begin()->starts_with(".showpack-")) {
                fs::remove_all(out / *left.begin());
                left.clear();
            }
            EXPECT_TRUE(left.empty()) << *left.begin();
        }
        EXPECT_EQ(digests(show.root()), sources);
        EXPECT_EQ(openDescriptorNames(), descriptors);
        for (const auto& name : namesIn(out.path())) fs::remove_all(out / name);
        return faults.injected();
    }
};

TEST_F(ExportFaultLoop, EveryCallFailsCleanlyOnceAndFromThenOn) {
    const auto loaded = show.load();
    const auto target = out / "pkg";

    FaultInjector clean(out.path());
    serialiseFolderCreation(clean);
    {
        ScopedWriteCalls scoped(clean.calls());
        Velmora::exportShow(loaded, target);
    }
    const auto points = clean.log();
    const auto package = digests(target);
    fs::remove_all(target);
    ASSERT_FALSE(points.empty());
    const auto rename = std::find_if(points.begin(), points.end(),
                                     [](const std::string& p) { return p.starts_with("renameNoReplace "); });
    ASSERT_NE(rename, points.end());
    const auto renameIndex = static_cast<std::size_t>(rename - points.begin());
    // The clean run removes nothing: there is nothing to clear away after a success.
    for (const auto& point : points)
        EXPECT_FALSE(point.starts_with("unlink ") || point.starts_with("rmdir ")) << point;

    std::map<Mode, std::size_t> reached;
    for (const auto mode : {Mode::once, Mode::fromThenOn})
        for (std::size_t n = 0; n < points.size(); ++n)
            if (failsCleanly(loaded, target, points[n], mode, n > renameIndex, package)) ++reached[mode];
    RecordProperty("injectionPoints", static_cast<int>(points.size()));
    std::cout << "export: " << points.size() << " calls; failed once at " << reached[Mode::once]
              << ", from then on at " << reached[Mode::fromThenOn] << "\n";
    EXPECT_EQ(reached[Mode::once], points.size());
    EXPECT_EQ(reached[Mode::fromThenOn], points.size());
}

// A file of 8 MiB or more is flushed by its own writer as it finishes, the rest by one flush of the
// file system before the rename. Both flushes, failing, must fail the export; the show above has
// only small files, so this one has a stem of about 9 MB.
TEST_F(ExportFaultLoop, EveryFlushOfAPackageWithALargeFileFailsCleanly) {
    ShowFixture large;
    large.addStem("songs/a", "drums.wav", pcmFormat(2, 48000, 24), 1'500'000);
    large.revision()["lengthFrames"] = 1'500'000;
    large.worksheet["setlist"] = nlohmann::json::array(
        {{{"id", "e1"}, {"song", "a"}, {"revision", "v1"}, {"overlapFrames", 0}, {"timecodeStartFrame", 0}}});
    show.worksheet = large.worksheet;
    fs::remove_all(show.root() / "songs");
    fs::copy(large.root() / "songs", show.root() / "songs", fs::copy_options::recursive);
    const auto loaded = show.load();
    const auto target = out / "pkg";

    FaultInjector clean(out.path());
    {
        ScopedWriteCalls scoped(clean.calls());
        Velmora::exportShow(loaded, target);
    }
    const auto package = digests(target);
    fs::remove_all(target);
    std::vector<std::pair<std::string, bool>> flushes;  // each flush, and whether it comes after the rename
    bool renamed = false;
    for (const auto& point : clean.log()) {
        if (point.starts_with("fsync ") || point.starts_with("syncfs ")) flushes.emplace_back(point, renamed);
        renamed = renamed || point.starts_with("renameNoReplace ");
    }
    const auto named = [&](const std::string& start) {
        return std::any_of(flushes.begin(), flushes.end(),
                           [&](const auto& f) { return f.first.starts_with(start); });
    };
    EXPECT_TRUE(named("fsync .showpack-*/Songs/e1/"));
    EXPECT_TRUE(named("syncfs "));
    for (const auto mode : {Mode::once, Mode::fromThenOn})
        for (const auto& [point, afterRename] : flushes)
            EXPECT_TRUE(failsCleanly(loaded, target, point, mode, afterRename, package));
}

}  // namespace
}  // namespace oravi::test
