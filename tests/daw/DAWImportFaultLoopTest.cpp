// Every write call of a clean DAW import, failed in turn, once and from then on: each run ends
// with one clear message, leaves no DAW folder and (unless the removals themselves fail) no
// staging folder, keeps the package as it was, shuts the utility down and leaves no descriptor open.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <iostream>

#include "base/Messages.h"
#include "base/PlatformError.h"
#include "daw/DAWBridge.h"
#include "daw/DAWFixture.h"
#include "daw/FakeUtility.h"
#include "io/WriteCalls.h"
#include "support/Environment.h"
#include "support/FaultInjector.h"
#include "support/FolderState.h"
#include "support/TempDir.h"

namespace oravi::test {
namespace {

namespace fs = std::filesystem;
using Mode = FaultInjector::Mode;

// A DAW that does what it is asked and counts what it holds; "session.save" writes the project
// document into the staging folder, as the real utility does. Its pid goes into "pid".
const char* obligingUtility = R"(import json, os, sys
open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "pid"), "w").write(str(os.getpid()))
scenes, clips, tracks = 0, 0, set()
def reply(id, answer):
    text = json.dumps(answer)
    print(json.dumps({"jsonrpc": "2.0", "id": id, "result": {"content": [{"type": "text", "text": text}], "isError": False}}), flush=True)
for line in sys.stdin:
    request = json.loads(line)
    arguments = request["params"]["arguments"]
    if request["params"]["name"] == "inspect_session":
        reply(request["id"], {"sources": [{}] * clips, "tracks": [{}] * len(tracks)})
        continue
    command, params = arguments["command"], arguments["params"]
    answer = {}
    if command == "session.scene.add":
        scenes += 1
        answer = {"scene": scenes}
    elif command == "file.import_audio":
        track = params.get("track", 10 + len(tracks))
        tracks.add(track)
        clips += 1
        answer = {"imported": [{"track": track, "clip": clips}]}
    elif command == "session.save":
        open(params["path"], "w").write("{}\n")
    reply(request["id"], answer)
)";

// The end of the platform's message for the injected failure: the file's name and the reason.
std::string platformSuffix(const FaultInjector& faults) {
    // The result is a quoted file name, a colon and space, the strerror text for the injected
    // errno, and a final period. The test expects the import's message to end with exactly this.
    std::string text = "\"";
    text += faults.injectedPath().filename().string();
    text += "\": ";
    text += std::strerror(faults.injectedError());
    return text + ".";
}

// What one import attempt produced: success, or the text of the exception it threw.
struct Outcome {
    bool succeeded = false;
    std::string message;
};

TEST(DAWImportFaultLoop, EveryCallFailsCleanlyOnceAndFromThenOn) {
    ScopedLanguage language("en");
    TempDir packageFolder;
    const auto package = exportTwoSongPackage(packageFolder);
    const auto packageDigests = digests(package);
    TempDir tools;
    // The script is passed to importPackage as the utility, so every run talks to this fake DAW.
    const auto utility = writeScript(tools / "quaverloom-cli", pythonShebang() + obligingUtility);
    TempDir work;
    const auto destination = work / "Show DAW";
    // ShowError and PlatformError are the expected failure types. Any other exception still yields
    // an Outcome but marks the test as failed.
    const auto import = [&] {
        try {
            DAWBridge::importPackage(package, DAWBridge::ImportMode::show(), destination, utility);
            return Outcome{true, ""};
        } catch (const ShowError& error) {
            return Outcome{false, error.what()};
        } catch (const PlatformError& error) {
            return Outcome{false, error.what()};
        } catch (const std::exception& error) {
            ADD_FAILURE() << "unexpected exception type: " << error.what();
            return Outcome{false, error.what()};
        }
    };

    // A clean run with the write calls recorded yields the list of call points. Each point is then
    // failed on its own in both modes.
    FaultInjector clean(work.path());
    {
        ScopedWriteCalls scoped(clean.calls());
        ASSERT_TRUE(import().succeeded);
    }
    const auto points = clean.log();
    // Digests of the clean result are the reference that a harmless failure must still match.
    const auto imported = digests(destination);
    // Removed so the runs below start with no destination; an existing DAW folder would make every
    // import refuse at once.
    fs::remove_all(destination);
    ASSERT_FALSE(points.empty());

    std::map<Mode, std::size_t> reached;
    // once fails only the named call. fromThenOn fails it and every later write, including the
    // cleanup's own removals.
    for (const auto mode : {Mode::once, Mode::fromThenOn}) {
        for (const auto& point : points) {
            SCOPED_TRACE((mode == Mode::once ? "once: " : "from then on: ") + point);
            // A pid file left from an earlier run would make the process check below test the
            // wrong process.
            fs::remove(tools / "pid");
            // Snapshot of the open descriptors; after the run the set must be unchanged, so
            // nothing leaked.
            const auto descriptors = openDescriptorNames();
            FaultInjector faults(work.path());
            faults.failAt(point, mode);
            Outcome outcome;
            {
                ScopedWriteCalls scoped(faults.calls());
                outcome = import();
            }
            // Counts the points each mode actually reached. The totals must equal the number of
            // points at the end, so a point the failing run never reaches fails the test.
            if (faults.injected()) ++reached[mode];
            EXPECT_TRUE(faults.injected());

            // Success is accepted only when the failed call is a close whose log entry contains "/
            // #", and then the result must match the clean import byte for byte.
            if (outcome.succeeded) {
                // Closing the staging folder after it was flushed is the one failure without harm.
                EXPECT_TRUE(point.starts_with("close ") && point.find("/ #") != std::string::npos)
                    << "the import ignored the failure";
                EXPECT_EQ(digests(destination), imported);
                fs::remove_all(destination);
            } else {
                EXPECT_FALSE(outcome.message.empty());
                // The message must fit on a single line.
                EXPECT_EQ(outcome.message.find('\n'), std::string::npos) << outcome.message;
                // Only in once mode is the exact ending checked. A failed renameNoReplace gives
                // the fixed finalization message; any other call gives the platform's file name
                // and reason.
                if (mode == Mode::once) {
                    const auto expected = point.starts_with("renameNoReplace ")
                                              ? std::string(
                                                    "The DAW folder could not be finalized. Check the "
                                                    "location or choose a new name.")
                                              : platformSuffix(faults);
                    EXPECT_THAT(outcome.message, ::testing::EndsWith(expected));
                }
                // symlink_status means even a dangling link at the destination counts as left
                // behind.
                EXPECT_FALSE(fs::exists(fs::symlink_status(destination)));
                auto left = namesIn(work.path());
                // When every later write fails, removing the staging folder can fail too. Exactly
                // one leftover staging folder is therefore tolerated, and it is cleared here by
                // hand.
                if (mode == Mode::fromThenOn && left.size() == 1 &&
                    left.begin()->starts_with(".oravi-daw-import-")) {
                    fs::remove_all(work / *left.begin());
                    left.clear();
                }
                // The streamed *left.begin() is only evaluated when the expectation fails, that is
                // when left is not empty.
                EXPECT_TRUE(left.empty()) << *left.begin();
            }
            EXPECT_EQ(digests(package), packageDigests);
            EXPECT_EQ(openDescriptorNames(), descriptors);
            // Only runs that started the utility wrote a pid. That process must be gone whether
            // the import succeeded or failed.
            if (fs::exists(tools / "pid")) {
                EXPECT_TRUE(processGone(std::stoi(readFile(tools / "pid"))));
            }
            // Clears the work folder so the next point starts from the same empty state.
            for (const auto& name : namesIn(work.path())) fs::remove_all(work / name);
        }
    }
    RecordProperty("injectionPoints", static_cast<int>(points.size()));
    std::cout << "DAW import: " << points.size() << " calls; failed once at " << reached[Mode::once]
              << ", from then on at " << reached[Mode::fromThenOn] << "\n";
    // Every recorded point must have been hit in both modes.
    EXPECT_EQ(reached[Mode::once], points.size());
    EXPECT_EQ(reached[Mode::fromThenOn], points.size());
}

}  // namespace
}  // namespace oravi::test
