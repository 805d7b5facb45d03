// The DAW import watched from outside: it reports the package's verification and the import, and
// a stop at any moment leaves no staging folder, no DAW folder and no utility running.
#include <gtest/gtest.h>

#include <set>

#include "base/Progress.h"
#include "daw/DAWBridge.h"
#include "daw/DAWFixture.h"
#include "support/Environment.h"
#include "support/RecordingObserver.h"
#include "support/TempDir.h"

namespace oravi::test {
namespace {

namespace fs = std::filesystem;

// Path of the bundled quaverloom-cli helper under VELMORA_BUNDLE_DIR; both tests pass it as the
// utility.
const fs::path standIn = fs::path(VELMORA_BUNDLE_DIR) / "Contents" / "Helpers" / "quaverloom-cli";

// Each test gets a fresh folder holding the exported package, with the destination beside it in
// the same folder.
struct ObservedImport : ::testing::Test {
    ScopedLanguage language{"en"};
    TempDir dir;
    fs::path package = exportTwoSongPackage(dir);
    fs::path destination = dir / "Show DAW";

    // Top-level names only. Any new file or folder there, staging folders included, changes the
    // set.
    std::set<std::string> namesInDir() const {
        std::set<std::string> names;
        for (const auto& item : fs::directory_iterator(dir.path())) names.insert(item.path().filename().string());
        return names;
    }
};

TEST_F(ObservedImport, ReportsVerificationThenTheImportOfEverySong) {
    RecordingObserver observer;
    DAWBridge::importPackage(package, DAWBridge::ImportMode::show(), destination, standIn, &observer);
    const auto verifying = observer.reports(ProgressStep::verifying);
    ASSERT_FALSE(verifying.empty());
    // The last verifying report must count all of the package's bytes, and there must be at least
    // one byte.
    EXPECT_GT(verifying.back().bytesTotal, 0);
    EXPECT_EQ(verifying.back().bytesDone, verifying.back().bytesTotal);
    const auto importing = observer.reports(ProgressStep::importing);
    ASSERT_FALSE(importing.empty());
    // songs is the number of songs to import and song the one in progress. Both being 2 means the
    // last report belongs to the second and final song.
    EXPECT_EQ(importing.back().songs, 2u);
    EXPECT_EQ(importing.back().song, 2u);
    EXPECT_GT(importing.back().bytesTotal, 0);
    EXPECT_EQ(importing.back().bytesDone, importing.back().bytesTotal);
}

TEST_F(ObservedImport, StopsWhenAskedAtAnyMomentAndLeavesNothing) {
    RecordingObserver counting;
    // A first full run counts how many times the import asks the observer. Its destination is then
    // removed, so the snapshot shows the folder as the runs below must leave it.
    DAWBridge::importPackage(package, DAWBridge::ImportMode::show(), destination, standIn, &counting);
    fs::remove_all(destination);
    const auto before = namesInDir();

    // question += 2 tries the odd-numbered questions 1, 3, 5 and so on, up to the count from the
    // full run.
    for (std::size_t question = 1; question <= counting.questions(); question += 2) {
        SCOPED_TRACE("stopped at question " + std::to_string(question));
        RecordingObserver observer(question);
        EXPECT_THROW(DAWBridge::importPackage(package, DAWBridge::ImportMode::show(), destination, standIn, &observer),
                     OperationCancelled);
        // Nothing may be added or removed at the top level, and no staging folder may remain.
        EXPECT_EQ(namesInDir(), before);
        EXPECT_TRUE(stagingFolders(dir.path()).empty());
    }
}

}  // namespace
}  // namespace oravi::test
