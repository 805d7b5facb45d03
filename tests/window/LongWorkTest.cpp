// Long work in the window: progress reaches the model, Cancel stops the job and removes what it was
// writing, and a model that goes while a job runs stops and waits for it first.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <atomic>
#include <thread>

#include "FakeServices.h"
#include "app/window/ShowWindow.h"
#include "app/window/ShowWindowModel.h"
#include "support/ShowFixture.h"
#include "support/WAVBuilder.h"

namespace oravi::test {
namespace {

namespace fs = std::filesystem;

// A stereo 24-bit stem of quiet noise, different for every seed. The header is written here and
// the samples filled in place: the general builder's per-sample path makes 200 MB take seconds.
std::vector<std::uint8_t> quietNoise(std::uint64_t frames, std::uint32_t seed) {
    const auto dataSize = static_cast<std::uint32_t>(frames * 6);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(44 + dataSize);
    const auto text = [&](const char* four) { bytes.insert(bytes.end(), four, four + 4); };
    const auto number = [&](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    text("RIFF");
    number(36 + dataSize, 4);
    text("WAVE");
    text("fmt ");
    number(16, 4);
    number(1, 2);          // PCM
    number(2, 2);          // channels
    number(48000, 4);      // sample rate
    number(48000 * 6, 4);  // bytes per second
    number(6, 2);          // block align
    number(24, 2);         // bits per sample
    text("data");
    number(dataSize, 4);
    bytes.resize(44 + dataSize);
    std::uint32_t state = seed * 2654435761u;
    for (auto* sample = bytes.data() + 44; sample < bytes.data() + bytes.size(); sample += 3) {
        state = state * 1664525u + 1013904223u;
        sample[0] = static_cast<std::uint8_t>(state >> 24);
        sample[1] = static_cast<std::uint8_t>((state >> 16) & 0x0F);
        sample[2] = 0;
    }
    return bytes;
}

// A show big enough that its export takes a while: many songs, each with one long stereo stem.
// The samples are cheap to make (no sine per sample), so building it stays quick.
struct LongShow : ShowFixture {
    explicit LongShow(int songs = 10, std::uint64_t frames = 48000 * 45) {
        worksheet["songs"] = nlohmann::json::array();
        worksheet["setlist"] = nlohmann::json::array();
        for (int i = 0; i < songs; ++i) {
            // Appended rather than added: GCC 12 warns falsely about `"s" + std::to_string(i)`.
            std::string id = "s";
            id += std::to_string(i);
            std::string entry = "e";
            entry += std::to_string(i);
            std::string title = "Song ";
            title += std::to_string(i + 1);
            auto revision = defaultRevision("v1", "songs/" + id);
            revision["lengthFrames"] = frames;
            worksheet["songs"].push_back({{"id", id}, {"title", title}, {"revisions", {revision}}});
            worksheet["setlist"].push_back({{"id", entry},
                                            {"song", id},
                                            {"revision", "v1"},
                                            {"overlapFrames", 0},
                                            {"timecodeStartFrame", i * 25 * 60}});
            const auto file = path("songs/" + id + "/drums.wav");
            fs::create_directories(file.parent_path());
            writeFile(file, quietNoise(frames, static_cast<std::uint32_t>(i) + 1));
        }
        save();
    }
};

class LongWork : public ::testing::Test {
protected:
    PrivateSettings settings{"en"};
    FakeServices services;
    std::unique_ptr<ShowWindowModel> model = std::make_unique<ShowWindowModel>(services);

    void loadAndWait(const fs::path& url) {
        model->load(url);
        ASSERT_TRUE(waitUntilIdle(*model));
        ASSERT_TRUE(model->show()) << model->error().value_or("no error");
    }
    // Waits until the running job has reported bytes done twice in one step, rising; false if it
    // never did (an export followed by an import starts counting again).
    bool waitForRisingProgress(std::optional<ProgressStep> step = std::nullopt) {
        std::optional<ProgressReport> first;
        QElapsedTimer clock;
        clock.start();
        while (model->busy() && clock.elapsed() < 30000) {
            QTest::qWait(5);
            const auto& report = model->progress();
            if (!report || report->bytesDone <= 0 || (step && report->step != *step)) continue;
            if (!first || first->step != report->step)
                first = report;
            else if (report->bytesDone > first->bytesDone)
                return true;
        }
        return false;
    }
};

TEST_F(LongWork, HandoffReportsProgressAndCancelSaysWhatWasRemoved) {
    ShowFixture show;
    show.addDefaultStems("songs/a");
    show.save();
    loadAndWait(show.worksheetPath());
    services.duringJob = [](ProgressObserver* progress) { reportUntilStopped(progress); };
    services.saveAnswers.push_back(fs::path("/out/Handoff"));
    QSignalSpy progressed(model.get(), &ShowWindowModel::progressed);
    model->chooseHandoff(HandoffBridge::allTargets().front());
    ASSERT_TRUE(model->canCancel());
    ASSERT_TRUE(waitForRisingProgress());
    EXPECT_GT(progressed.count(), 1);
    EXPECT_EQ(model->progress()->step, ProgressStep::handingOff);

    model->cancel();
    EXPECT_TRUE(model->cancelling());
    EXPECT_FALSE(model->canCancel());
    ASSERT_TRUE(waitUntilIdle(*model));
    EXPECT_FALSE(model->error());
    EXPECT_EQ(model->notice(),
              "Handoff cancelled; the partly written handoff folder and show package were removed.");
    EXPECT_FALSE(model->handoff());
    EXPECT_FALSE(model->exported());
    EXPECT_FALSE(model->progress());
}

TEST_F(LongWork, ACancelledImportKeepsTheFinishedPackage) {
    ShowFixture show;
    show.addDefaultStems("songs/a");
    show.save();
    loadAndWait(show.worksheetPath());
    TempDir out;
    services.duringJob = [](ProgressObserver* progress) { reportUntilStopped(progress); };
    services.saveAnswers.push_back(out / "Tour");
    model->exportAndImportShow();
    ASSERT_TRUE(waitForRisingProgress(ProgressStep::handingOff));  // the fake import's: the export is done
    EXPECT_EQ(model->progress()->step, ProgressStep::handingOff);
    model->cancel();
    ASSERT_TRUE(waitUntilIdle(*model));
    EXPECT_EQ(model->notice(),
              "DAW import cancelled; the partly written DAW folder was removed. The show package was kept.");
    EXPECT_EQ(model->exported(), out / "Tour");
    EXPECT_TRUE(fs::is_directory(out / "Tour"));
    EXPECT_TRUE(services.documentsOpened.empty());
}

TEST_F(LongWork, CancelWithoutRunningWorkDoesNothing) {
    model->cancel();
    EXPECT_FALSE(model->busy());
    EXPECT_FALSE(model->notice());
}

TEST_F(LongWork, ACancelledLoadKeepsTheShowThatWasThere) {
    ShowFixture first;
    first.worksheet["title"] = "First";
    first.addDefaultStems("songs/a");
    first.save();
    model->load(first.worksheetPath());
    ASSERT_TRUE(waitUntilIdle(*model));
    ASSERT_TRUE(model->show());

    ShowFixture second;
    second.worksheet["title"] = "Second";
    second.addDefaultStems("songs/a");
    second.save();
    model->load(second.worksheetPath());
    ASSERT_TRUE(model->canCancel());
    // However far the read got, even to its end, a cancel means this show is not wanted.
    model->cancel();
    ASSERT_TRUE(waitUntilIdle(*model));
    ASSERT_TRUE(model->show());
    EXPECT_EQ(model->show()->project.title, "First");
    EXPECT_FALSE(model->error());
    EXPECT_EQ(model->notice(), "Loading cancelled; the window shows what it showed before.");
}

TEST_F(LongWork, CancelledExportLeavesNeitherStagingNorPackage) {
    LongShow show;
    loadAndWait(show.worksheetPath());
    TempDir out;
    services.saveAnswers.push_back(out / "Big Package");
    model->chooseExport();
    ASSERT_TRUE(model->busy());
    ASSERT_TRUE(waitForRisingProgress()) << model->error().value_or("finished without rising progress");
    EXPECT_EQ(model->progress()->step, ProgressStep::exporting);
    model->cancel();
    ASSERT_TRUE(waitUntilIdle(*model));

    EXPECT_FALSE(model->error()) << *model->error();
    EXPECT_EQ(model->notice(), "Export cancelled; the partly written show package was removed.");
    EXPECT_FALSE(model->exported());
    EXPECT_TRUE(fs::is_empty(out.path())) << "something was left in " << out.path();
}

TEST_F(LongWork, ClosingTheWindowDuringAnExportStopsItAndLeavesNothing) {
    LongShow show;
    loadAndWait(show.worksheetPath());
    TempDir out;
    auto window = std::make_unique<ShowWindow>(*model);
    window->show();
    services.saveAnswers.push_back(out / "Big Package");
    model->chooseExport();
    ASSERT_TRUE(waitForRisingProgress());

    // First asked and refused: the window stays and the export runs on.
    services.confirmAnswers = {false, true};
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(model->busy());
    EXPECT_FALSE(model->cancelling());
    EXPECT_TRUE(window->close());

    // The window goes as the program ends: first the window, then the model, which waits.
    window.reset();
    model.reset();
    EXPECT_EQ(services.questions.size(), 2u);
    EXPECT_TRUE(fs::is_empty(out.path())) << "something was left in " << out.path();
}

}  // namespace
}  // namespace oravi::test
