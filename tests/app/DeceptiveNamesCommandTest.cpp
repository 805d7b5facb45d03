// Names and folders that look harmless and are not, through the real program: a stem whose name is
// not UTF-8, a NUL inside worksheet texts, and a destination that reaches the worksheet's folder by
// a second path.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/LossyUTF8.h"
#include "support/FolderState.h"
#include "support/RunProgram.h"
#include "support/ShowFixture.h"
#include "support/TempDir.h"

namespace oravi {
namespace {

namespace fs = std::filesystem;
using test::runProgram;
using test::velmoraProgram;

class DeceptiveNames : public ::testing::Test {
protected:
    test::TempDir config;
    test::TempDir out;
    test::ShowFixture show;

    void SetUp() override { show.addDefaultStems("songs/a"); }

    test::ProgramResult velmora(const std::vector<std::string>& arguments, const std::string& language,
                                const std::function<std::optional<std::string>()>& inChild = {}) {
        show.save();
        return runProgram(velmoraProgram(), arguments,
                          {{"ORAVI_SHOW_LANG", language}, {"XDG_CONFIG_HOME", config.path().string()}},
                          out.path().string(), inChild);
    }
    test::ProgramResult inspect(const std::string& language) {
        return velmora({"--inspect", show.worksheetPath().string()}, language);
    }
    test::ProgramResult exportTo(const fs::path& destination, const std::string& language) {
        return velmora({"--export", show.worksheetPath().string(), destination.string()}, language);
    }
};

TEST_F(DeceptiveNames, AStemNamedWithBytesThatAreNotUTF8IsAProblemOfItsRevision) {
    fs::rename(show.path("songs/a/bass.wav"), show.path("songs/a/bass\xFF.wav"));
    const std::string shown = "bass\xEF\xBF\xBD.wav";

    const auto en = inspect("en");
    EXPECT_EQ(en.status, 1);
    EXPECT_EQ(en.out,
              "e1 Song A / Revision v1: 2 stems, 48000 frames\n"
              "  To fix · " +
                  shown + " · The file name is not valid UTF-8. Rename the file.\n");
    const auto zh = inspect("zh");
    EXPECT_EQ(zh.out,
              "e1 Song A / Revision v1: 2 stems, 48000 frames\n"
              "  待修正 · " +
                  shown + " · 檔名不是有效的UTF-8，請改名。\n");

    // The export refuses the revision like any other with a problem, before writing anything.
    const auto refused = exportTo(out / "pkg", "en");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err,
              "Song A / Revision v1 · " + shown + " · The file name is not valid UTF-8. Rename the file.\n");
    EXPECT_TRUE(isValidUTF8(refused.err));
    EXPECT_FALSE(fs::exists(out / "pkg"));
}

TEST_F(DeceptiveNames, ANULInATitleOrAFolderIsRefusedWithALineThatIsNotCut) {
    struct Case {
        const char* name;
        std::function<void(nlohmann::json&)> edit;
        std::string english;
        std::string chinese;
    };
    const Case cases[] = {
        {"show title", [](nlohmann::json& w) { w["title"] = std::string("Opener\0", 7); },
         "The show name must not contain a NUL character.\n", "演出名稱不得包含NUL字元。\n"},
        {"cue name",
         [](nlohmann::json& w) {
             w["songs"][0]["revisions"][0]["cues"] = {{{"tick", 0}, {"name", std::string("Intro\0x", 7)}}};
         },
         "The cue names of a revision v1 must not contain a NUL character.\n",
         "a版本v1的Cue名稱不得包含NUL字元。\n"},
        // Without the check the system would open "songs/a" and export it under the longer name.
        {"folder",
         [](nlohmann::json& w) { w["songs"][0]["revisions"][0]["folder"] = std::string("songs/a\0x", 9); },
         "The path \"songs/a\xE2\x90\x80x\" must not contain a NUL character.\n",
         "路徑「songs/a\xE2\x90\x80x」不得包含NUL字元。\n"},
    };
    const auto original = show.worksheet;
    for (const auto& c : cases) {
        show.worksheet = original;
        c.edit(show.worksheet);
        const auto en = exportTo(out / "pkg", "en");
        EXPECT_EQ(en.status, 1) << c.name;
        EXPECT_EQ(en.err, c.english) << c.name;
        EXPECT_EQ(exportTo(out / "pkg", "zh").err, c.chinese) << c.name;
        EXPECT_EQ(inspect("en").err, c.english) << c.name;
        EXPECT_FALSE(fs::exists(out / "pkg")) << c.name;
    }
}

// In a mount namespace of the child's own (a user namespace too when not privileged), `from` is
// bound at `to`; the mount goes away with the child.
std::optional<std::string> bindInOwnNamespace(const fs::path& from, const fs::path& to) {
    const auto fail = [](const char* step) {
        return std::string("no bind mount here: ") + step + ": " + std::strerror(errno);
    };
    if (::unshare(CLONE_NEWNS) != 0) {
        const auto uid = ::getuid();
        const auto gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return fail("unshare");
        const auto put = [](const char* file, const std::string& text) {
            const int descriptor = ::open(file, O_WRONLY | O_CLOEXEC);
            const bool done = descriptor >= 0 && ::write(descriptor, text.data(), text.size()) ==
                                                     static_cast<ssize_t>(text.size());
            if (descriptor >= 0) ::close(descriptor);
            return done;
        };
        if (!put("/proc/self/setgroups", "deny") ||
            !put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return fail("user namespace map");
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return fail("private mounts");
    if (::mount(from.c_str(), to.c_str(), nullptr, MS_BIND, nullptr) != 0) return fail("bind");
    return std::nullopt;
}

// A bind of the worksheet's folder, or of a folder of its songs, at "alias": a package written
// below it would land in the source without its path passing through the worksheet's folder.
TEST_F(DeceptiveNames, ADestinationReachingASourceFolderThroughABindMountIsRefused) {
    struct Case {
        const char* bound;  // relative to the worksheet's folder; "" for the folder itself
        const char* destination;
    };
    const Case cases[] = {
        {"", "alias/pkg"},        {"", "alias/deeper/pkg"}, {"songs", "alias/pkg"},
        {"songs", "alias/a/pkg"}, {"songs/a", "alias/pkg"},
    };
    fs::create_directories(show.path("deeper"));
    fs::create_directories(out / "alias");
    show.save();
    const auto before = test::digests(show.root());
    for (const auto& c : cases) {
        const auto bound = show.root() / c.bound;
        const auto result = velmora({"--export", show.worksheetPath().string(), c.destination}, "en",
                                    [&] { return bindInOwnNamespace(bound, out / "alias"); });
        if (result.status == 125 && result.err.starts_with("no bind mount here")) GTEST_SKIP() << result.err;
        EXPECT_EQ(result.status, 1) << c.bound << " " << c.destination;
        EXPECT_EQ(result.err, "Export the show package to a place outside the worksheet's folder.\n")
            << c.bound << " " << c.destination;
        EXPECT_EQ(test::digests(show.root()), before) << c.bound << " " << c.destination;
        EXPECT_TRUE(test::namesIn(show.path("deeper")).empty());
    }
    EXPECT_TRUE(test::namesIn(out / "alias").empty());

    // The same bind, a destination beside the source: the export goes ahead.
    const auto accepted = velmora({"--export", show.worksheetPath().string(), "pkg"}, "en",
                                  [&] { return bindInOwnNamespace(show.path("songs"), out / "alias"); });
    EXPECT_EQ(accepted.status, 0) << accepted.err;
    EXPECT_TRUE(fs::exists(out / "pkg" / "show.json"));
}

}  // namespace
}  // namespace oravi
