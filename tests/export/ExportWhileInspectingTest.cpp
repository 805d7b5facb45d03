// Inspecting and exporting in one go, as the command line does: each played revision is written
// while the others are still inspected. The package, the messages and what is left on a failure must
// be exactly those of inspecting first and exporting the loaded show.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "ReplayedSongShow.h"
#include "base/Messages.h"
#include "base/PlatformError.h"
#include "export/PackageWriter.h"
#include "inspect/ShowReading.h"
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

// The failure an export ends with, as the command line prints it; empty when it succeeded.
template <class Action>
std::string failureOf(Action action) {
    try {
        action();
        return "";
    } catch (const ShowError& error) {
        return error.what();
    } catch (const PlatformError& error) {
        return error.what();
    }
}

// Song a's drums as long as a stem must be for its file to be written by the read that
// fingerprints it (8 MiB of audio and more); shorter stems are written after their reading.
void lengthenSongA(ShowFixture& show) {
    constexpr std::int64_t frames = 1'500'000;  // stereo 24-bit: 9 MB
    show.addStem("songs/a", "drums.wav", pcmFormat(2, 48000, 24), frames, std::nullopt, 1);
    show.revision()["lengthFrames"] = frames;  // 31 s: the setlist's timecode blocks still fit
}

// Songs a and b, played a, b, a: the third entry links the first's files. Song a's stems are
// short, or one of them is long.
class ExportWhileInspecting : public ::testing::TestWithParam<bool> {
protected:
    ScopedLanguage language{"en"};
    ShowFixture show;
    TempDir out;

    bool longStem() const { return GetParam(); }
    void SetUp() override {
        playSongsABA(show);
        if (longStem()) lengthenSongA(show);
    }

    ShowManifest exportInOneGo(const fs::path& target) {
        show.save();
        return Velmora::exportShow(Velmora::readWorksheet(show.worksheetPath()), target);
    }
    ShowManifest exportLoaded(const fs::path& target) { return Velmora::exportShow(show.load(), target); }
};

TEST_P(ExportWhileInspecting, WritesTheSamePackageAsExportingTheLoadedShow) {
    show.save();
    const auto sources = digests(show.root());
    const auto loaded = exportLoaded(out / "loaded");
    const auto inOneGo = exportInOneGo(out / "one-go");
    EXPECT_EQ(inOneGo.media, loaded.media);
    EXPECT_EQ(json(inOneGo), json(loaded));
    EXPECT_EQ(digests(out / "one-go"), digests(out / "loaded"));
    EXPECT_EQ(namesIn(out.path()), (std::set<std::string>{"loaded", "one-go"}));
    EXPECT_EQ(digests(show.root()), sources);
}

// Each case breaks the show, the destination or a write, alone or several at once; both ways of
// exporting must fail with the same message and leave nothing.
TEST_P(ExportWhileInspecting, FailsWithTheMessageOfExportingTheLoadedShow) {
    struct Case {
        const char* name;
        std::function<void(ShowFixture&, const fs::path& out)> breakIt;
        bool failWritingSongB = false;  // e2's bass.wav cannot be written: the disk is full
        const char* target = "pkg";
    };
    const auto problemInSongB = [](ShowFixture& s, const fs::path&) {
        s.addStem("songs/b", "click.wav", pcmFormat(1, 48000, 16), 24000, std::nullopt, 9);
    };
    const auto takenTarget = [](ShowFixture&, const fs::path& out) { fs::create_directory(out / "pkg"); };
    const std::vector<Case> cases{
        {"a played revision with a problem", problemInSongB},
        {"the target taken", takenTarget},
        {"a problem and the target taken",
         [&](ShowFixture& s, const fs::path& o) { problemInSongB(s, o), takenTarget(s, o); }},
        {"a write failing", [](ShowFixture&, const fs::path&) {}, true},
        {"a write failing and a problem", problemInSongB, true},
        {"a write failing and the target taken", takenTarget, true},
        {"an entry naming no revision",
         [](ShowFixture& s, const fs::path&) { s.worksheet["setlist"][2]["revision"] = "v9"; }, true},
        {"the target inside the worksheet's folder", [](ShowFixture&, const fs::path&) {}, false,
         "songs/pkg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShowFixture broken;
        broken.worksheet = show.worksheet;
        broken.addDefaultStems("songs/a");
        if (longStem()) lengthenSongA(broken);
        broken.addStem("songs/b", "bass.wav", pcmFormat(1, 48000, 16), 24000, std::nullopt, 7);
        TempDir folder;
        c.breakIt(broken, folder.path());
        broken.save();
        const auto target =
            c.target == std::string("songs/pkg") ? broken.path("songs/pkg") : folder / c.target;
        const auto sources = digests(broken.root());
        const auto before = namesIn(folder.path());

        auto calls = WriteCalls::system();
        if (c.failWritingSongB) {
            calls.open = [real = calls.open](const char* path, int flags, mode_t mode) {
                const auto named = fs::path(path);
                if (named.filename() == "bass.wav" && named.parent_path().filename() == "e2")
                    return errno = ENOSPC, -1;
                return real(path, flags, mode);
            };
        }
        const ScopedWriteCalls scoped(calls);
        const auto expected = failureOf([&] { Velmora::exportShow(broken.load(), target); });
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(namesIn(folder.path()), before);
        for (int run = 0; run < 3; ++run) {
            EXPECT_EQ(failureOf([&] {
                          Velmora::exportShow(Velmora::readWorksheet(broken.worksheetPath()), target);
                      }),
                      expected);
            EXPECT_EQ(namesIn(folder.path()), before);
            EXPECT_EQ(digests(broken.root()), sources);
        }
    }
}

// Every write call of the export failed in turn: one clear message, or the complete package when
// the failure came after the rename; nothing else left, no descriptor open.
TEST_P(ExportWhileInspecting, EveryWriteCallFailsCleanly) {
    show.save();
    const auto sources = digests(show.root());
    const auto target = out / "pkg";
    FaultInjector clean(out.path());
    {
        const ScopedWriteCalls scoped(clean.calls());
        Velmora::exportShow(Velmora::readWorksheet(show.worksheetPath()), target);
    }
    const auto points = clean.log();
    const auto package = digests(target);
    fs::remove_all(target);
    const auto rename = std::find_if(points.begin(), points.end(),
                                     [](const std::string& p) { return p.starts_with("renameNoReplace "); });
    ASSERT_NE(rename, points.end());
    for (std::size_t n = 0; n < points.size(); ++n) {
        const auto& point = points[n];
        SCOPED_TRACE(point);
        const auto descriptors = openDescriptorNames();
        FaultInjector faults(out.path());
        faults.failAt(point, FaultInjector::Mode::once);
        std::string message;
        {
            const ScopedWriteCalls scoped(faults.calls());
            message =
                failureOf([&] { Velmora::exportShow(Velmora::readWorksheet(show.worksheetPath()), target); });
        }
        EXPECT_TRUE(faults.injected());
        if (message.empty()) {
            const bool harmless = n > static_cast<std::size_t>(rename - points.begin()) ||
                                  (point.starts_with("close ") && point.find("/ #") != std::string::npos);
            EXPECT_TRUE(harmless) << "the export ignored the failure";
            EXPECT_EQ(digests(target), package);
            fs::remove_all(target);
        } else {
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
            const auto name = faults.injectedPath().filename().string();
            if (!point.starts_with("renameNoReplace "))
                EXPECT_THAT(message, ::testing::EndsWith(
                                         "\"" + name + "\": " + std::strerror(faults.injectedError()) + "."));
            EXPECT_TRUE(namesIn(out.path()).empty()) << *namesIn(out.path()).begin();
        }
        EXPECT_EQ(digests(show.root()), sources);
        EXPECT_EQ(openDescriptorNames(), descriptors);
    }
}

INSTANTIATE_TEST_SUITE_P(Stems, ExportWhileInspecting, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "OneLong" : "AllShort"; });

}  // namespace
}  // namespace oravi::test
