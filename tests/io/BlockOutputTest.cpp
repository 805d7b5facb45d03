#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include "base/Fingerprint.h"
#include "io/BlockOutput.h"
#include "io/WriteCalls.h"
#include "support/Failure.h"
#include "support/TempDir.h"

namespace oravi {
namespace {

using test::readFile;
using test::TempDir;

// How the file system takes direct writes.
enum class Disk {
    asItIs,          // whatever this machine's temporary folder does
    refusesTheFlag,  // the flag cannot be set
    refusesWrites,   // the flag is set, but every direct write fails with EINVAL
};

struct Shape {
    const char* name;
    std::uint64_t lead;     // data bytes first
    std::uint64_t silence;  // then zeros
    std::uint64_t tail;     // then data again
};

std::string pattern(std::uint64_t size, int seed) {
    std::string bytes(size, '\0');
    for (std::uint64_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + seed) % 251 + 1);
    return bytes;
}

class BlockOutputLayout : public ::testing::TestWithParam<std::tuple<Shape, Disk>> {};

// The file holds exactly what was given, whatever the sizes against the blocks and the alignment,
// and the fingerprint computed on the way is the file's.
TEST_P(BlockOutputLayout, FileHoldsWhatWasGivenAndItsFingerprint) {
    const auto& [shape, disk] = GetParam();
    TempDir dir;
    auto calls = WriteCalls::system();
    std::set<int> directOn;
    if (disk == Disk::refusesTheFlag) calls.setDirect = [](int, bool) { return errno = EINVAL, -1; };
    if (disk == Disk::refusesWrites) {
        calls.setDirect = [&](int descriptor, bool on) {
            if (on)
                directOn.insert(descriptor);
            else
                directOn.erase(descriptor);
            return 0;
        };
        calls.pwrite = [&](int descriptor, const void* bytes, size_t size, off_t offset) -> ssize_t {
            if (directOn.count(descriptor)) return errno = EINVAL, -1;
            return ::pwrite(descriptor, bytes, size, offset);
        };
    }
    ScopedWriteCalls scoped(calls);

    const auto lead = pattern(shape.lead, 1);
    const auto tail = pattern(shape.tail, 2);
    const auto total = shape.lead + shape.silence + shape.tail;
    const auto url = dir / "out.wav";
    BlockOutput output(url, total);
    if (disk == Disk::refusesTheFlag) {
        EXPECT_FALSE(output.direct());
    }
    if (disk == Disk::refusesWrites) {
        EXPECT_TRUE(output.direct());
    }
    // The lead arrives through room/commit in odd pieces, the tail copied in.
    std::uint64_t given = 0;
    while (given < shape.lead) {
        const auto space = output.room(std::min<std::uint64_t>(shape.lead - given, 777777));
        ASSERT_FALSE(space.empty());
        std::copy_n(lead.data() + given, space.size(), space.data());
        output.commit(space.size());
        given += space.size();
    }
    output.zeros(shape.silence);
    output.append(tail.data(), tail.size());
    const auto returned = output.finish();
    // The first refused write turned direct writes off and was made through the cache.
    if (disk == Disk::refusesWrites && shape.lead + shape.tail > 0) {
        EXPECT_FALSE(output.direct());
    }

    const auto bytes = readFile(url);
    ASSERT_EQ(bytes.size(), total);
    EXPECT_TRUE(bytes == lead + std::string(shape.silence, '\0') + tail);
    EXPECT_EQ(returned, fingerprint(url));
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, BlockOutputLayout,
    ::testing::Combine(::testing::Values(Shape{"Empty", 0, 0, 0}, Shape{"OneByte", 1, 0, 0},
                                         Shape{"HeaderOnly", 44, 0, 0},
                                         Shape{"UnalignedEndInFirstBlock", 44, 100, 4001},
                                         Shape{"ExactlyOneBlock", 44, 0, (1 << 20) - 44},
                                         Shape{"OneByteIntoTheSecondBlock", 44, 0, (1 << 20) - 43},
                                         Shape{"SilentBlocksBetween", 3000, (3 << 20) + 17, 5000},
                                         Shape{"SilentToTheEnd", 44, (2 << 20) + 3, 0}),
                       ::testing::Values(Disk::asItIs, Disk::refusesTheFlag, Disk::refusesWrites)),
    [](const auto& info) {
        const auto disk = std::get<1>(info.param);
        return std::string(std::get<0>(info.param).name) + (disk == Disk::asItIs           ? ""
                                                            : disk == Disk::refusesTheFlag ? "FlagRefused"
                                                                                           : "WritesRefused");
    });

// Silence is never written: a long silent stretch takes no space on the disk.
TEST(BlockOutput, SilentBlocksTakeNoSpace) {
    TempDir dir;
    const auto url = dir / "out.wav";
    BlockOutput output(url, 64 << 20);
    output.append("RIFF", 4);
    output.zeros((64 << 20) - 4);
    output.finish();
    struct stat status {};
    ASSERT_EQ(::stat(url.c_str(), &status), 0);
    EXPECT_EQ(status.st_size, 64 << 20);
    EXPECT_LT(status.st_blocks * 512, 4 << 20);
}

TEST(BlockOutput, ExistingFileIsNotReplacedAndAWriteFailureIsThePlatformsError) {
    TempDir dir;
    test::writeFile(dir / "keep.wav", "keep");
    EXPECT_EQ(test::messageOf([&] { BlockOutput(dir / "keep.wav", 10); }),
              std::string("Could not create \"keep.wav\": ") + std::strerror(EEXIST) + ".");
    EXPECT_EQ(readFile(dir / "keep.wav"), "keep");

    auto calls = WriteCalls::system();
    calls.pwrite = [](int, const void*, size_t, off_t) -> ssize_t { return errno = ENOSPC, -1; };
    ScopedWriteCalls scoped(calls);
    BlockOutput output(dir / "full.wav", 100);
    output.append(pattern(100, 3).data(), 100);
    EXPECT_EQ(test::messageOf([&] { output.finish(); }),
              std::string("Could not write \"full.wav\": ") + std::strerror(ENOSPC) + ".");
}

}  // namespace
}  // namespace oravi
