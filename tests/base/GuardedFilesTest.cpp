/*
 * Tests the guarded file helpers: boundedFile reads a whole file up to a byte bound, openRegular
 * opens only a regular file, and Velmora::child turns a worksheet-relative path into a path under
 * a folder, refusing any path that could lead elsewhere. Refusals are checked as thrown messages,
 * caught by messageOf, in English and Chinese switched with ScopedLanguage.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/GuardedFiles.h"
#include "base/Messages.h"
#include "support/Environment.h"
#include "support/Failure.h"

namespace oravi {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

using test::messageOf;

// The bound is 8388608 bytes (8 MiB): a file of exactly that size is read whole, one byte more is
// refused, and a bound of 0 still accepts an empty file.
TEST(BoundedFile, AcceptsExactlyTheBoundAndRefusesOneByteMore) {
    test::ScopedLanguage en("en");
    TempDir dir;
    test::writeFile(dir / "exact.json", std::string(8388608, 'x'));
    test::writeFile(dir / "over.json", std::string(8388609, 'x'));
    test::writeFile(dir / "empty.json", "");
    EXPECT_EQ(boundedFile(dir / "exact.json", 8388608).size(), 8388608u);
    const auto over = (dir / "over.json").string();
    EXPECT_EQ(messageOf([&] { boundedFile(dir / "over.json", 8388608); }),
              over + " is larger than 8388608 bytes.");
    EXPECT_TRUE(boundedFile(dir / "empty.json", 0).empty());
    test::ScopedLanguage zh("zh");
    EXPECT_EQ(messageOf([&] { boundedFile(dir / "over.json", 8388608); }), over + "超出8388608 bytes。");
}

TEST(OpenRegular, RefusesMissingFilesFoldersLinksAndFIFOsWithoutHanging) {
    TempDir dir;
    test::writeFile(dir / "real.wav", "data");
    fs::create_symlink(dir / "real.wav", dir / "link.wav");
    fs::create_directory(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "pipe.json").c_str(), 0600), 0);
    // Messages name the whole path: many files share a name.
    struct Case {
        const char* name;
        bool opens;
    };
    // opens marks names that exist but are not regular files, the folder and the FIFO, which get
    // "must be a regular file"; the missing file and the link get "Could not read". A blocking
    // open of a FIFO for reading would wait for a writer, so the test would hang there.
    const Case cases[] = {{"missing.wav", false}, {"link.wav", false}, {"folder", true}, {"pipe.json", true}};
    for (const auto& c : cases) {
        const auto path = (dir / c.name).string();
        {
            test::ScopedLanguage en("en");
            EXPECT_EQ(messageOf([&] { openRegular(dir / c.name); }),
                      c.opens ? "The source \"" + path + "\" must be a regular file."
                              : "Could not read \"" + path + "\".");
        }
        test::ScopedLanguage zh("zh");
        // The zh half goes through boundedFile with a bound of 100, which shows it makes the same
        // checks with the same messages.
        EXPECT_EQ(messageOf([&] { boundedFile(dir / c.name, 100); }),
                  c.opens ? "來源「" + path + "」須為一般檔案。" : "無法讀取「" + path + "」。");
    }
    const auto handle = openRegular(dir / "real.wav");
    // The descriptor is close-on-exec, so programs started from this process do not inherit it.
    EXPECT_TRUE(::fcntl(handle.get(), F_GETFD) & FD_CLOEXEC);
}

TEST(Child, RefusesEscapingAbsoluteDotAndEmptyComponents) {
    test::ScopedLanguage en("en");
    TempDir dir;
    // Empty, absolute, any "..", a "." component, a doubled slash and a trailing slash all get the
    // same message; "a/b/.." is refused even though it ends inside the folder.
    for (const std::string path : {"", "/etc", "../x", "a/../../x", "./a", "a/.", "a//b", "a/", "a/b/.."}) {
        EXPECT_EQ(messageOf([&] { Velmora::child(path, dir.path()); }),
                  "Use a path relative to the worksheet: \"" + path + "\".")
            << path;
    }
    test::ScopedLanguage zh("zh");
    EXPECT_EQ(messageOf([&] { Velmora::child("../x", dir.path()); }), "請使用工作單內的相對路徑「../x」。");
}

// The system would end such a path at the NUL and open a shorter one: "songs/a\0x" would be "songs/a".
TEST(Child, RefusesANULAnywhereAndShowsItVisibly) {
    TempDir dir;
    fs::create_directories(dir / "songs" / "a");
    using namespace std::string_literals;
    // A NUL in the middle, alone, at the end and after "../" all end with the NUL message, so the
    // NUL check wins over the one for escaping paths.
    for (const auto& path : {"songs/a\0x"s, "\0"s, "songs/a\0"s, "../\0"s}) {
        test::ScopedLanguage en("en");
        const auto message = messageOf([&] { Velmora::child(path, dir.path()); });
        // The message itself carries no NUL byte; the NUL is shown as a visible symbol instead.
        EXPECT_EQ(message.find('\0'), std::string::npos);
        EXPECT_TRUE(message.ends_with("\" must not contain a NUL character.")) << message;
    }
    test::ScopedLanguage en("en");
    EXPECT_EQ(messageOf([&] { Velmora::child("songs/a\0x"s, dir.path()); }),
              "The path \"songs/a\xE2\x90\x80x\" must not contain a NUL character.");
    test::ScopedLanguage zh("zh");
    EXPECT_EQ(messageOf([&] { Velmora::child("songs/a\0x"s, dir.path()); }),
              "路徑「songs/a\xE2\x90\x80x」不得包含NUL字元。");
}

TEST(Child, RefusesAnySymbolicLinkAlongThePathEvenOneThatStaysInside) {
    test::ScopedLanguage en("en");
    TempDir dir;
    fs::create_directories(dir / "songs" / "a");
    // "inside" points back into the folder, "outside" leaves it, and alias.mid is a link as the
    // last component; all three are refused alike.
    fs::create_directory_symlink(dir / "songs", dir / "inside");
    fs::create_directory_symlink("/tmp", dir / "outside");
    test::writeFile(dir / "songs" / "a" / "t.mid", "x");
    fs::create_symlink("t.mid", dir / "songs" / "a" / "alias.mid");
    for (const std::string path : {"inside/a", "outside", "songs/a/alias.mid"}) {
        EXPECT_EQ(messageOf([&] { Velmora::child(path, dir.path()); }),
                  "Sources cannot be symbolic links: \"" + path + "\".")
            << path;
    }
    test::ScopedLanguage zh("zh");
    EXPECT_EQ(messageOf([&] { Velmora::child("inside/a", dir.path()); }), "來源不接受符號連結「inside/a」。");
}

TEST(Child, ReturnsPlainPathsInsideAndDoesNotTestExistence) {
    TempDir dir;
    fs::create_directories(dir / "songs" / "a");
    // The result is the folder joined with the path: a missing, deeper path is still returned, and
    // non-ASCII names pass unchanged.
    EXPECT_EQ(Velmora::child("songs/a", dir.path()), dir / "songs" / "a");
    EXPECT_EQ(Velmora::child("songs/missing/deeper", dir.path()), dir / "songs" / "missing" / "deeper");
    EXPECT_EQ(Velmora::child("主唱 Lead.wav", dir.path()), dir / "主唱 Lead.wav");
}

}  // namespace
}  // namespace oravi
