/*
 * Tests WAVFileHeaderReader::read, which reads at most a window of bytes from the start of a file
 * and is expected to match WAVChunkReader::parse on that window with the file's size as the total.
 * Files are written into a per-test TempDir. Small files must come out exactly as parse gives
 * them, and sparse long files must be described from the window alone. Anything that is not a
 * regular, non-empty file, or any window of zero or fewer bytes, must throw WAVFileHeaderError. A
 * final test counts /proc/self/fd entries to check that no descriptor is left open on either path.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/TempDir.h"
#include "support/WAVBuilder.h"
#include "wav/WAVChunkReader.h"
#include "wav/WAVFileHeaderReader.h"

namespace oravi {
namespace {

using test::Bytes;
using test::WAVBuilder;
namespace fs = std::filesystem;

const WAVFormat stereo24 = test::pcmFormat(2, 48000, 24);

// Returns the WAVFileHeaderError thrown for this path and window; a successful read is recorded as
// a failure.
WAVFileHeaderError readError(const fs::path& path,
                             std::int64_t windowBytes = WAVFileHeaderReader::defaultWindowBytes) {
    try {
        WAVFileHeaderReader::read(path, windowBytes);
    } catch (const WAVFileHeaderError& error) {
        return error;
    }
    ADD_FAILURE() << path << " was read";
    return WAVFileHeaderError(WAVParseError::tooShort());
}

std::size_t openDescriptors() {
    // Counting opens the directory itself, but it does so for both counts taken, so the difference
    // stays exact.
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

class WAVFileHeaderReaderTest : public ::testing::Test {
protected:
    fs::path file(const std::string& name, const Bytes& bytes) {
        const fs::path path = folder / name;
        test::writeFile(path, bytes);
        return path;
    }

    test::TempDir folder;
};

TEST_F(WAVFileHeaderReaderTest, SmallFileIsReadWholeAndWalkedWithItsSize) {
    const Bytes bytes = WAVBuilder().fmt(stereo24).bext(7).data(stereo24, 3).build();
    const fs::path path = file("small.wav", bytes);

    const WAVFileHeader header = WAVFileHeaderReader::read(path);
    EXPECT_EQ(header.fileSize, bytes.size());
    // The window covers the whole file, so the result must equal parsing every byte with the size
    // as the total.
    EXPECT_EQ(header.result, WAVChunkReader::parse(bytes, bytes.size()));
    EXPECT_EQ(header.result.sampleCount, 3u);
    EXPECT_FALSE(header.result.walkIncomplete);
}

TEST_F(WAVFileHeaderReaderTest, LongFileIsDescribedFromItsFirstWindow) {
    // Ten megabytes of data, made sparse so the test writes only the header.
    const std::uint32_t dataSize = 10'000'002;  // 1666667 stereo 24-bit frames
    const Bytes header =
        WAVBuilder().fmt(stereo24).bext(48000ULL * 3600).chunkHeader("data", dataSize).build();
    const fs::path path = file("long.wav", header);
    // Extending the file adds zero bytes without writing them, so the data declared in the header
    // is really there.
    fs::resize_file(path, header.size() + dataSize);

    const WAVFileHeader read = WAVFileHeaderReader::read(path);
    EXPECT_EQ(read.fileSize, header.size() + dataSize);
    EXPECT_EQ(read.result.dataOffset, header.size());
    EXPECT_EQ(read.result.sampleCount, dataSize / 6);
    EXPECT_EQ(read.result.bext, BWFExtension{48000ULL * 3600});
    // The default window is expected to reach past the data header but stop inside the data. The
    // walk is incomplete but not truncated, because the declared data ends exactly at the file's
    // end.
    EXPECT_TRUE(read.result.walkIncomplete);
    EXPECT_FALSE(read.result.truncated);
}

TEST_F(WAVFileHeaderReaderTest, ReadsNoMoreThanTheWindow) {
    // A trailing chunk outside a 100-byte window must not be seen; the file itself is sound.
    const Bytes bytes = WAVBuilder().fmt(stereo24).data(stereo24, 20).chunk("LIST", Bytes(4, 0)).build();
    const fs::path path = file("window.wav", bytes);

    // The file is 176 bytes: the data body runs from 44 to 164 and LIST from 164, so a 100-byte
    // window ends inside the data.
    const WAVFileHeader header = WAVFileHeaderReader::read(path, 100);
    EXPECT_EQ(header.result, WAVChunkReader::parse(std::span(bytes).first(100), bytes.size()));
    EXPECT_TRUE(header.result.otherChunkIDs.empty());
    EXPECT_TRUE(header.result.walkIncomplete);
    EXPECT_EQ(WAVFileHeaderReader::read(path).result.otherChunkIDs, std::vector<std::string>{"LIST"});
}

TEST_F(WAVFileHeaderReaderTest, RefusesWhatIsNotARegularWAVFile) {
    const Bytes wav = test::wavFile(stereo24, 4);
    const fs::path valid = file("valid.wav", wav);
    const fs::path link = folder / "link.wav";
    fs::create_symlink(valid, link);
    const fs::path directory = folder / "folder.wav";
    fs::create_directory(directory);
    const fs::path fifo = folder / "fifo.wav";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);  // no writer: a blocking open would hang here

    const WAVFileHeaderError unreadable = WAVFileHeaderError::unreadable();
    const WAVFileHeaderError empty = WAVFileHeaderError::empty();
    struct Case {
        const char* name;
        fs::path path;
        std::int64_t windowBytes;
        WAVFileHeaderError expected;
    };
    // The zero-window check must win even on an empty file, since unreadable is expected there
    // rather than empty. The next case reuses zero.wav, which works because the list's elements
    // are built in order. A window of 11 bytes cannot hold the 12-byte RIFF header even though the
    // file is valid.
    const Case cases[] = {
        {"window of 0 bytes", valid, 0, unreadable},
        {"negative window", valid, -1, unreadable},
        {"missing file", folder / "missing.wav", 1 << 20, unreadable},
        {"symbolic link to a valid file", link, 1 << 20, unreadable},
        {"directory", directory, 1 << 20, unreadable},
        {"FIFO", fifo, 1 << 20, unreadable},
        {"character device", "/dev/zero", 1 << 20, unreadable},
        {"window of 0 bytes on an empty file", file("zero.wav", {}), 0, unreadable},
        {"empty file", folder / "zero.wav", 1 << 20, empty},
        {"eight bytes", file("eight.wav", Bytes(wav.begin(), wav.begin() + 8)), 1 << 20,
         WAVFileHeaderError(WAVParseError::tooShort())},
        {"a window too small for the header", valid, 11, WAVFileHeaderError(WAVParseError::tooShort())},
        {"not RIFF", file("text.wav", Bytes(64, 'x')), 1 << 20, WAVFileHeaderError(WAVParseError::notRIFF())},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readError(c.path, c.windowBytes), c.expected) << c.name;
    }
}

TEST_F(WAVFileHeaderReaderTest, ClosesItsDescriptorOnEveryPath) {
    const fs::path valid = file("valid.wav", test::wavFile(stereo24, 4));
    const fs::path directory = folder / "folder.wav";
    fs::create_directory(directory);
    const fs::path empty = file("empty.wav", {});
    const fs::path notRIFF = file("text.wav", Bytes(64, 'x'));

    const std::size_t before = openDescriptors();
    // Twenty rounds of one success and three failing paths; leaking one descriptor per call would
    // raise the count by at least 20.
    for (int round = 0; round < 20; ++round) {
        EXPECT_NO_THROW(WAVFileHeaderReader::read(valid));
        for (const fs::path& path : {directory, empty, notRIFF}) {
            EXPECT_THROW(WAVFileHeaderReader::read(path), WAVFileHeaderError);
        }
    }
    EXPECT_EQ(openDescriptors(), before);
}

}  // namespace
}  // namespace oravi
