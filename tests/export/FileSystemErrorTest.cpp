// Exports (and a DAW import) against real file-system failures rather than simulated ones: a full
// disk, a file-size limit, and a folder the user may not write. The velmora program runs in a
// child that carries the restriction; afterwards nothing of the attempt may remain and the
// sources must be untouched. Running out of space or permission mid-way is what these show:
// the message names the file and the system's reason, and the command fails with status 1.
//
// A rename without the no-replace flag (EINVAL) and a rename across volumes (EXDEV) cannot be
// produced for real here: the staging folder always sits beside the target on the same file
// system, and every local file system this machine can mount honours the flag. Both are covered
// through the write calls in PackageWriterTest (RenameRefusedByTheSystem, RenameAcrossVolumes).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "daw/DAWFixture.h"
#include "support/FolderState.h"
#include "support/RestrictedChild.h"
#include "support/RunProgram.h"
#include "support/ShowFixture.h"
#include "support/TempDir.h"

namespace oravi::test {
namespace {

namespace fs = std::filesystem;
using ::testing::MatchesRegex;

const std::map<std::string, std::optional<std::string>> english{{"ORAVI_SHOW_LANG", "en"}};

// A show of one song whose audio files are `frames` long at 48 kHz.
void shapeSong(ShowFixture& show, std::uint64_t frames) {
    show.addStem("songs/a", "drums.wav", pcmFormat(2, 48000, 24), frames, std::nullopt, 1);
    show.addStem("songs/a", "bass.wav", pcmFormat(1, 48000, 16), frames, std::nullopt, 2);
    show.revision()["lengthFrames"] = frames;
    show.save();
}

std::string which(const std::string& program) {
    for (const auto* folder : {"/usr/bin/", "/bin/", "/usr/sbin/", "/sbin/"})
        if (::access((std::string(folder) + program).c_str(), X_OK) == 0) return folder + program;
    return "";
}

TEST(FullDisk, ExportReportsNoSpaceAndLeavesTheVolumeEmpty) {
    ShowFixture show;
    shapeSong(show, 144000);  // 3 s: 864 KB of drums alone, more than the 1 MiB volume holds with the rest
    const auto sources = digests(show.root());
    TempDir mountPoint;
    const auto unshare = which("unshare");
    if (unshare.empty()) GTEST_SKIP() << "unshare is not installed";
    // A private mount namespace of our own, so the small volume exists only for this command.
    const std::string mountSmallVolume = "mount -t tmpfs -o size=1m tmpfs \"$1\"";
    const auto probe =
        runProgram(unshare, {"-Urm", "sh", "-c", mountSmallVolume, "sh", mountPoint.path().string()});
    if (probe.status != 0) GTEST_SKIP() << "this machine does not allow a private tmpfs: " << probe.err;

    const auto result = runProgram(
        unshare,
        {"-Urm", "sh", "-c",
         mountSmallVolume +
             " && { \"$2\" --export \"$3\" \"$1/pkg\"; status=$?; echo left:; ls -A \"$1\"; exit $status; }",
         "sh", mountPoint.path().string(), velmoraProgram(), show.worksheetPath().string()},
        english);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_THAT(
        result.err,
        MatchesRegex(
            std::string(
                R"(Could not (write|extend|create|flush|close) "[a-z]+\.wav": No space left on device\.)") +
            "\n"));
    EXPECT_EQ(result.out, "left:\n");  // neither a package nor a staging folder on the volume
    EXPECT_EQ(digests(show.root()), sources);
}

struct SizeLimitCase {
    const char* name;
    std::uint64_t frames;
    // The limit, from the sizes of the files of a clean export of the same show.
    std::function<rlim_t(const std::map<std::string, std::uintmax_t>& sizes)> limit;
    std::string message;
};

class FileSizeLimit : public ::testing::TestWithParam<SizeLimitCase> {};

TEST_P(FileSizeLimit, ExportReportsTheFileTooLargeAndLeavesNothing) {
    ShowFixture show;
    shapeSong(show, GetParam().frames);
    TempDir out;
    const auto clean = runProgram(
        velmoraProgram(), {"--export", show.worksheetPath().string(), (out / "clean").string()}, english);
    ASSERT_EQ(clean.status, 0) << clean.err;
    std::map<std::string, std::uintmax_t> sizes;
    for (const auto& item : fs::recursive_directory_iterator(out / "clean"))
        if (item.is_regular_file())
            sizes[fs::relative(item.path(), out / "clean").generic_string()] = item.file_size();
    fs::remove_all(out / "clean");
    const auto sources = digests(show.root());

    Restrictions limited;
    limited.fileSizeLimit = GetParam().limit(sizes);
    const auto result =
        runRestricted(limited, velmoraProgram(),
                      {"--export", show.worksheetPath().string(), (out / "pkg").string()}, english);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.err, GetParam().message + "\n");
    EXPECT_TRUE(namesIn(out.path()).empty()) << *namesIn(out.path()).begin();
    EXPECT_EQ(digests(show.root()), sources);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, FileSizeLimit,
    ::testing::Values(
        // The first audio file is extended to its full length before any audio is written.
        SizeLimitCase{
            "BelowTheFirstAudioFile", 48000,
            [](const auto& sizes) { return static_cast<rlim_t>(sizes.at("Songs/e1/click.wav") / 2); },
            "Could not extend \"click.wav\": File too large."},
        // Every song file fits and the manifest does not: its write comes back short, and the
        // write of the rest fails.
        SizeLimitCase{"InsideTheManifest", 100,
                      [](const auto& sizes) {
                          std::uintmax_t others = 0;
                          for (const auto& [name, size] : sizes)
                              if (name != "show.json") others = std::max(others, size);
                          EXPECT_LT(others + 2, sizes.at("show.json"));
                          return static_cast<rlim_t>((others + sizes.at("show.json")) / 2);
                      },
                      "Could not write \"show.json\": File too large."}),
    [](const auto& info) { return std::string(info.param.name); });

// Folders a user other than root may read; the test's own folders are private to root.
void openToEveryone(const fs::path& root) {
    fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        if (item.is_directory())
            fs::permissions(item.path(),
                            fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec,
                            fs::perm_options::add);
        else
            fs::permissions(item.path(), fs::perms::group_read | fs::perms::others_read,
                            fs::perm_options::add);
    }
}

TEST(NoPermission, ExportAndImportIntoAFolderTheUserMayNotWriteLeaveNothing) {
    ShowFixture show;
    shapeSong(show, 48000);
    TempDir packages;
    const auto package = exportTwoSongPackage(packages);
    TempDir out;  // owned by root, and readable by others only once opened below
    for (const auto* root : {&show.root(), &packages.path(), &out.path()}) openToEveryone(*root);
    const auto sources = digests(show.root());
    const auto packageDigests = digests(package);

    // Root passes every permission check; the commands run as nobody. Without root (a developer's
    // machine) they run as the user, for whom a folder without write permission does the same.
    Restrictions restrictions;
    if (::geteuid() == 0)
        restrictions.user = nobody;
    else
        fs::permissions(out.path(), fs::perms::owner_write, fs::perm_options::remove);

    const auto exported =
        runRestricted(restrictions, velmoraProgram(),
                      {"--export", show.worksheetPath().string(), (out / "pkg").string()}, english);
    EXPECT_EQ(exported.status, 1) << exported.err;
    EXPECT_THAT(
        exported.err,
        MatchesRegex(
            std::string(R"(Could not create the folder "\.showpack-[0-9A-F-]{36}": Permission denied\.)") +
            "\n"));

    const auto imported = runRestricted(restrictions, velmoraProgram(),
                                        {"--to-daw", package.string(), (out / "daw").string()}, english);
    EXPECT_EQ(imported.status, 1) << imported.err;
    EXPECT_THAT(
        imported.err,
        MatchesRegex(
            std::string(
                R"(Could not create the folder "\.oravi-daw-import-[0-9A-F-]{36}": Permission denied\.)") +
            "\n"));

    fs::permissions(out.path(), fs::perms::owner_write, fs::perm_options::add);
    EXPECT_TRUE(namesIn(out.path()).empty());
    EXPECT_EQ(digests(show.root()), sources);
    EXPECT_EQ(digests(package), packageDigests);
}

}  // namespace
}  // namespace oravi::test
