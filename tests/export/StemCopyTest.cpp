// A stem's package file written from the bytes its inspection reads, while it reads them.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "StemFile.h"
#include "base/Fingerprint.h"
#include "export/StemCopy.h"
#include "export/WaveWriter.h"
#include "inspect/StemAnalysis.h"
#include "io/WriteCalls.h"
#include "support/Failure.h"
#include "support/TempDir.h"
#include "support/WAVBuilder.h"

namespace oravi::Velmora {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;

// Fingerprints the stem as its inspection does, with `copy` reading along; `stopAfter` drops the
// reading end after that many bytes of the file, as a read that failed or was stopped would.
Stem inspectAlong(const Stem& placed, StemCopy& copy, std::uint64_t stopAfter = UINT64_MAX) {
    auto reader = copy.reader();
    return fingerprintedStem(placed, [&](std::uint64_t offset, const std::uint8_t* bytes, std::size_t size) {
        if (offset + size > stopAfter) reader.reset();
        if (reader) reader->block(offset, bytes, size);
    });
}

struct Copied {
    Stem inspected;
    std::optional<std::string> result;
    int ended = 0;
};

Copied copyWhileInspecting(const Stem& placed, const fs::path& url, std::int64_t songFrames,
                           std::size_t blocks, const std::function<void(Stem&)>& afterRead = {},
                           std::uint64_t stopAfter = UINT64_MAX) {
    CopyBlocks pool(blocks);
    Copied copied;
    StemCopy copy(url, placed, songFrames, pool, [&] { ++copied.ended; });
    copied.inspected = inspectAlong(placed, copy, stopAfter);
    if (afterRead) afterRead(copied.inspected);
    copied.result = copy.result(copied.inspected, songFrames);
    return copied;
}

TEST(StemCopy, WritesTheFileWriteStemWritesFromTheOneRead) {
    struct Case {
        const char* name;
        WAVFormat format;
        std::uint64_t frames;
        std::int64_t start;
        std::int64_t songFrames;
        std::size_t blocks;  // lent between the read and the disk
    };
    for (const auto& c :
         {Case{"stereo 24-bit, several blocks through one", test::pcmFormat(2, 48000, 24), 600'000, 1000,
               700'000, 1},
          Case{"mono 16-bit, from the start", test::pcmFormat(1, 48000, 16), 48'000, 0, 48'000, 4},
          Case{"float, silence after it", test::floatFormat(2, 48000), 300'000, 0, 500'000, 2}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto placed = test::placedStemFile(dir / "source.wav", c.format, c.frames, c.start);
        const auto copied = copyWhileInspecting(placed, dir / "copied.wav", c.songFrames, c.blocks);
        ASSERT_TRUE(copied.result);
        EXPECT_EQ(copied.ended, 1);
        EXPECT_EQ(*copied.inspected.sha256, fingerprint(placed.source));
        const auto written = writeStem(copied.inspected, dir / "written.wav", c.songFrames);
        EXPECT_EQ(*copied.result, written);
        EXPECT_EQ(*copied.result, fingerprint(dir / "copied.wav"));
        EXPECT_EQ(readFile(dir / "copied.wav"), readFile(dir / "written.wav"));
    }
}

// Whenever the copy may not hold what the inspection ended with, it gives way: its file is removed
// and the stem is left to be written the usual way, which then checks and reports the source.
TEST(StemCopy, GivesWayWhenItMayNotHoldTheStemAsInspected) {
    struct Case {
        const char* name;
        std::function<void(Stem&)> afterRead;
        std::uint64_t stopAfter = UINT64_MAX;
        std::int64_t songFramesAtWriting = 700'000;
    };
    const std::vector<Case> cases{
        {"the source written to after its read",
         [](Stem& stem) { test::writeFile(stem.source, readFile(stem.source) + "more"); }},
        {"another file put at the source's name",
         [](Stem& stem) {
             const auto other = stem.source.parent_path() / "other.wav";
             test::writeFile(other, readFile(stem.source));
             fs::rename(other, stem.source);
         }},
        {"the read ended early", {}, 1 << 20},
        {"the source changed while it was read", [](Stem& stem) { stem.fingerprinted.reset(); }},
        {"another song length at writing", {}, UINT64_MAX, 800'000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto placed =
            test::placedStemFile(dir / "source.wav", test::pcmFormat(2, 48000, 24), 600'000, 0);
        CopyBlocks pool(2);
        StemCopy copy(dir / "copied.wav", placed, 700'000, pool, {});
        auto inspected = inspectAlong(placed, copy, c.stopAfter);
        if (c.afterRead) c.afterRead(inspected);
        EXPECT_FALSE(copy.result(inspected, c.songFramesAtWriting));
        EXPECT_FALSE(fs::exists(dir / "copied.wav"));
    }
}

TEST(StemCopy, AFailedWriteIsTheStemsFailureAndNeverStallsTheRead) {
    TempDir dir;
    const auto placed = test::placedStemFile(dir / "source.wav", test::pcmFormat(2, 48000, 24), 600'000, 0);
    auto calls = WriteCalls::system();
    calls.pwrite = [](int, const void*, size_t, off_t) -> ssize_t { return errno = ENOSPC, -1; };
    const ScopedWriteCalls scoped(calls);
    CopyBlocks pool(1);
    StemCopy copy(dir / "copied.wav", placed, 600'000, pool, {});
    const auto inspected = inspectAlong(placed, copy);
    ASSERT_TRUE(inspected.sha256);  // the read went on to the end
    EXPECT_EQ(test::messageOf([&] { copy.result(inspected, 600'000); }),
              std::string("Could not write \"copied.wav\": ") + std::strerror(ENOSPC) + ".");
}

}  // namespace
}  // namespace oravi::Velmora
