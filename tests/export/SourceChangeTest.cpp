// A stem whose content changes after it was inspected must stop the export, whichever way it
// changed and whether it changed before the export began or while its audio was being copied. The
// ways are those by which other programs really change files; several keep the size, one keeps the
// modification time, one keeps the name but not the file. A change of metadata alone (times, mode,
// extended attributes, the same bytes under a new inode) leaves the content as inspected, and the
// export goes on.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <set>

#include "export/PackageWriter.h"
#include "io/WriteCalls.h"
#include "support/Environment.h"
#include "support/Failure.h"
#include "support/FolderState.h"
#include "support/ShowFixture.h"
#include "support/TempDir.h"

namespace oravi::test {
namespace {

namespace fs = std::filesystem;

// Flips one byte of the audio in place: same file, same size. Near the end, a change made while
// the copy runs lands in bytes the copy has yet to read; near the start, in bytes already copied.
void flipByteInPlace(const fs::path& file, bool nearTheEnd = true) {
    const int descriptor = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    const auto offset = static_cast<off_t>(nearTheEnd ? fs::file_size(file) - 100 : 100);
    char byte = 0;
    ASSERT_EQ(::pread(descriptor, &byte, 1, offset), 1);
    byte = static_cast<char>(byte ^ 0x40);
    ASSERT_EQ(::pwrite(descriptor, &byte, 1, offset), 1);
    ::close(descriptor);
}

const std::string changedBeforeCopying = "bass.wav已變更。請先另存尚未儲存的調整，再重新載入工作單。";
const std::string changedWhileCopying = "bass.wav匯出中已變更，請重新載入。";
const auto changedMessage = ::testing::AnyOf(changedBeforeCopying, changedWhileCopying);

struct Change {
    const char* name;
    std::function<void(const fs::path& file)> apply;
    // What an export reports when the change happens while the stem's audio is being copied.
    ::testing::Matcher<std::string> whileCopying;
};

const Change changes[] = {
    {"Appended", [](const fs::path& file) { writeFile(file, readFile(file) + "more"); }, changedMessage},
    {"OverwrittenAtTheSameSize", [](const fs::path& file) { flipByteInPlace(file); }, changedMessage},
    // While copying, this lands in audio already copied: only the file's change time tells.
    {"OverwrittenWhereAlreadyCopied", [](const fs::path& file) { flipByteInPlace(file, false); },
     changedMessage},
    // Cut inside the audio, so a copy under way runs out of audio before it is done.
    {"Truncated", [](const fs::path& file) { fs::resize_file(file, fs::file_size(file) - 2); },
     ::testing::AnyOf(changedBeforeCopying, changedWhileCopying, "讀取「bass.wav」時音訊提早結束。")},
    // An editor's safe save: a new file with other audio, renamed over the old name. A copy under
    // way reads on from the file it opened, which nobody changed; the name no longer leads to it.
    {"ReplacedByARename",
     [](const fs::path& file) {
         auto bytes = readFile(file);
         bytes[bytes.size() - 100] = static_cast<char>(bytes[bytes.size() - 100] ^ 0x40);
         writeFile(fs::path(file.string() + ".new"), bytes);
         fs::rename(file.string() + ".new", file);
     },
     changedMessage},
    {"ChangedWithTheModificationTimeRestored",
     [](const fs::path& file) {
         struct stat before {};
         ASSERT_EQ(::stat(file.c_str(), &before), 0);
         flipByteInPlace(file);
         const timespec times[2] = {before.st_atim, before.st_mtim};
         ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
         struct stat after {};
         ASSERT_EQ(::stat(file.c_str(), &after), 0);
         ASSERT_EQ(after.st_size, before.st_size);
         ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
         ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
     },
     changedMessage},
};

enum class When { betweenLoadAndExport, whileCopyingItsAudio };

std::string whenName(When when) {
    return when == When::betweenLoadAndExport ? "BetweenLoadAndExport" : "WhileCopyingItsAudio";
}

// One song of 600,000 frames: bass.wav (mono, 16 bits) holds 1.2 MB of audio, more than one 1 MiB
// block of the output, so a change made when the first block with audio is written meets a copy
// that is still reading.
template <class Param>
class ChangedSourceExport : public ::testing::TestWithParam<Param> {
protected:
    ScopedLanguage language{"zh"};
    ShowFixture show;
    TempDir out;

    void SetUp() override {
        show.addStem("songs/a", "drums.wav", pcmFormat(2, 48000, 24), 600000, std::nullopt, 1);
        show.addStem("songs/a", "bass.wav", pcmFormat(1, 48000, 16), 600000, std::nullopt, 2);
        show.revision()["lengthFrames"] = 600000;
    }

    fs::path source() const { return show.path("songs/a/bass.wav"); }

    // Exports `loaded` into out/pkg while `apply` changes bass.wav at `when`; returns the export's
    // failure message, or "(no failure)".
    std::string exportChanging(const LoadedShow& loaded, When when,
                               const std::function<void(const fs::path&)>& apply) {
        auto calls = WriteCalls::system();
        std::atomic<bool> changed{false};
        if (when == When::betweenLoadAndExport) {
            apply(source());
            changed = true;
        } else {
            // Another program changes the source as soon as its audio starts arriving in the output.
            calls.pwrite = [&, real = calls.pwrite](int descriptor, const void* bytes, size_t size,
                                                    off_t offset) {
                const auto output = fs::read_symlink("/proc/self/fd/" + std::to_string(descriptor));
                if (output.filename() == "bass.wav" && offset + static_cast<off_t>(size) > 44 &&
                    !changed.exchange(true))
                    apply(source());
                return real(descriptor, bytes, size, offset);
            };
        }
        std::string message;
        {
            ScopedWriteCalls scoped(calls);
            message = messageOf([&] { Velmora::exportShow(loaded, out / "pkg"); });
        }
        EXPECT_TRUE(changed.load()) << "the change was never made";
        return message;
    }
};

using SourceChange = ChangedSourceExport<std::tuple<Change, When>>;

TEST_P(SourceChange, StopsTheExportWithTheStemsMessageAndLeavesNothing) {
    const auto& change = std::get<0>(GetParam());
    const auto when = std::get<1>(GetParam());
    const auto loaded = show.load();
    const auto before = digests(show.root());

    const auto message = exportChanging(loaded, when, change.apply);
    if (HasFailure()) return;
    auto now = digests(show.root());
    EXPECT_NE(now.at("songs/a/bass.wav"), before.at("songs/a/bass.wav"));

    EXPECT_THAT(message, when == When::betweenLoadAndExport ? ::testing::Matcher<std::string>(changedMessage)
                                                            : change.whileCopying);
    EXPECT_TRUE(namesIn(out.path()).empty()) << *namesIn(out.path()).begin();
    // The other stem and the worksheet are as they were; the changed stem is as its editor left it.
    auto expected = before;
    now.erase("songs/a/bass.wav");
    expected.erase("songs/a/bass.wav");
    EXPECT_EQ(now, expected);
}

INSTANTIATE_TEST_SUITE_P(Changes, SourceChange,
                         ::testing::Combine(::testing::ValuesIn(changes),
                                            ::testing::Values(When::betweenLoadAndExport,
                                                              When::whileCopyingItsAudio)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    whenName(std::get<1>(info.param));
                         });

// Changes that leave every byte as it was inspected.
const std::pair<const char*, std::function<void(const fs::path&)>> metadataChanges[] = {
    {"Touched", [](const fs::path& file) { ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), nullptr, 0), 0); }},
    {"ChmodToTheSameMode",
     [](const fs::path& file) {
         struct stat status {};
         ASSERT_EQ(::stat(file.c_str(), &status), 0);
         ASSERT_EQ(::chmod(file.c_str(), status.st_mode & 07777), 0);
     }},
    {"GivenAnExtendedAttribute",
     [](const fs::path& file) {
         ASSERT_EQ(::setxattr(file.c_str(), "user.tagged", "yes", 3, 0), 0) << std::strerror(errno);
     }},
    {"ReplacedByAByteIdenticalCopy",
     [](const fs::path& file) {
         writeFile(fs::path(file.string() + ".new"), readFile(file));
         fs::rename(file.string() + ".new", file);
     }},
    {"RewrittenInPlaceWithTheSameBytes",
     [](const fs::path& file) {
         flipByteInPlace(file);
         flipByteInPlace(file);
     }},
};

using SourceMetadataChange =
    ChangedSourceExport<std::tuple<std::pair<const char*, std::function<void(const fs::path&)>>, When>>;

TEST_P(SourceMetadataChange, ExportsTheInspectedAudio) {
    const auto& apply = std::get<0>(GetParam()).second;
    const auto when = std::get<1>(GetParam());
    const auto loaded = show.load();
    const auto inspected = readFile(source());
    const auto audio = inspected.substr(inspected.size() - 1200000);

    const auto message = exportChanging(loaded, when, apply);
    if (HasFailure()) return;
    EXPECT_EQ(message, "(no failure)");
    const auto exported = readFile(out / "pkg/Songs/e1/bass.wav");
    ASSERT_EQ(exported.size(), 44 + audio.size());
    EXPECT_TRUE(exported.substr(44) == audio);
}

INSTANTIATE_TEST_SUITE_P(MetadataChanges, SourceMetadataChange,
                         ::testing::Combine(::testing::ValuesIn(metadataChanges),
                                            ::testing::Values(When::betweenLoadAndExport,
                                                              When::whileCopyingItsAudio)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).first) +
                                    whenName(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace oravi::test
