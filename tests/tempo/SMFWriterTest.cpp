/*
 * Checks that a TempoMap's smf writer produces exact Standard MIDI File bytes for a given end
 * tick, and that TempoMap::readSMF reads those bytes back to an equal map. Byte-exact checks
 * compare either the whole file or only the first track, which firstTrack extracts. Files written
 * with end tick 1921 are expected to end with the fixed chunk lengthTrack1921. End ticks the
 * writer cannot encode must throw std::invalid_argument. A last test feeds the output to the
 * external midicsv tool when PATH has one.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/RunProgram.h"
#include "support/SMFBuilder.h"
#include "support/TempDir.h"
#include "tempo/TempoMap.h"

namespace oravi {
namespace {

using test::Bytes;

// at120 has one tempo and one 4/4 meter, both at tick 0; twoChanges adds a tempo and a 3/4 meter
// that share tick 960.
const TempoMap at120 = {480, {{0, 500000}}, {{0, 4, 4}}};
const TempoMap twoChanges = {480, {{0, 500000}, {960, 250000}}, {{0, 4, 4}, {960, 3, 4}}};

// Expected as the final 21 bytes of files written with end tick 1921, whichever map wrote them.
const Bytes lengthTrack1921 = {0x4D, 0x54, 0x72, 0x6B, 0x00, 0x00, 0x00, 0x0D, 0x00, 0x9F, 0x00,
                               0x01, 0x8F, 0x01, 0x8F, 0x00, 0x00, 0x00, 0xFF, 0x2F, 0x00};

// Track 1's data, found behind the header; checks the declared length on the way.
Bytes firstTrack(const Bytes& file) {
    // The header chunk and the first track's chunk header fill the first 22 bytes, so a shorter
    // file has no room for track data.
    EXPECT_GE(file.size(), 22u);
    // Bytes 18 to 21 hold the track's declared length, big-endian; file[18] is widened to size_t
    // first so the shift by 24 is done in that type.
    const std::size_t length = (std::size_t{file[18]} << 24) | (file[19] << 16) | (file[20] << 8) | file[21];
    // The slice is cut by the declared length, so a wrong length shows up as a byte mismatch in
    // the caller's comparison.
    return Bytes(file.begin() + 22, file.begin() + 22 + static_cast<std::ptrdiff_t>(length));
}

TEST(SMFWriter, WritesTheSixtyThreeByteFile) {
    const Bytes expected = {0x4D, 0x54, 0x68, 0x64, 0x00, 0x00, 0x00, 0x06, 0x00, 0x01, 0x00,
                            0x02, 0x01, 0xE0, 0x4D, 0x54, 0x72, 0x6B, 0x00, 0x00, 0x00, 0x14,
                            0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x58, 0x04,
                            0x04, 0x02, 0x18, 0x08, 0x8F, 0x01, 0xFF, 0x2F, 0x00};
    Bytes whole = expected;
    whole.insert(whole.end(), lengthTrack1921.begin(), lengthTrack1921.end());
    EXPECT_EQ(at120.smf(1921), whole);
    // The 42 header and first-track bytes plus the 21-byte last chunk make 63.
    EXPECT_EQ(whole.size(), 63u);
}

TEST(SMFWriter, TempoComesBeforeMeterOnASharedTick) {
    const auto file = twoChanges.smf(1921);
    // The low byte of the declared length must be 0x24, that is 36, the size of the track compared
    // next.
    EXPECT_EQ(file[21], 0x24);
    EXPECT_EQ(firstTrack(file),
              (Bytes{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x58, 0x04, 0x04,
                     0x02, 0x18, 0x08, 0x87, 0x40, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90, 0x00,
                     0xFF, 0x58, 0x04, 0x03, 0x02, 0x18, 0x08, 0x87, 0x41, 0xFF, 0x2F, 0x00}));
    // The last chunk is the same bytes as for at120, so it does not depend on the map's events.
    EXPECT_EQ(Bytes(file.end() - 21, file.end()), lengthTrack1921);
}

TEST(SMFWriter, EventAloneOnATickHasNoExtraDelta) {
    // A meter alone at 480, a tempo alone at 960; denominators 1 and 64 as exponents 0 and 6.
    const TempoMap map{480, {{0, 500000}, {960, 0xFFFFFF}}, {{0, 1, 1}, {480, 255, 64}}};
    EXPECT_EQ(firstTrack(map.smf(960)),
              (Bytes{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x58, 0x04, 0x01,
                     0x00, 0x18, 0x08, 0x83, 0x60, 0xFF, 0x58, 0x04, 0xFF, 0x06, 0x18, 0x08,
                     0x83, 0x60, 0xFF, 0x51, 0x03, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0x2F, 0x00}));
}

TEST(SMFWriter, LengthMarkerSpansTheLargestTick) {
    // 0x0FFFFFFF is the largest value a four-byte MIDI variable-length quantity holds, so the end
    // marker's delta fills all four bytes.
    const auto file = at120.smf(0x0FFFFFFF);
    EXPECT_EQ(Bytes(file.end() - 15, file.end()), (Bytes{0x00, 0x9F, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0x7F, 0x8F,
                                                         0x00, 0x00, 0x00, 0xFF, 0x2F, 0x00}));
}

TEST(SMFWriter, RefusesAnEndTickItCannotWrite) {
    EXPECT_THROW(twoChanges.smf(959), std::invalid_argument);    // negative End of Track delta
    EXPECT_THROW(at120.smf(0x10000000), std::invalid_argument);  // five-byte delta
    // An end tick equal to the last event's tick is accepted and gives a zero delta.
    EXPECT_NO_THROW(twoChanges.smf(960));
}

class SMFRoundTrip : public ::testing::TestWithParam<std::pair<TempoMap, std::int64_t>> {};

TEST_P(SMFRoundTrip, ReadsBackEqual) {
    const auto& [map, through] = GetParam();
    // Only valid maps are round-tripped, so a failed comparison points at the writer or reader,
    // not at the map.
    ASSERT_NO_THROW(map.validate());
    EXPECT_EQ(TempoMap::readSMF(map.smf(through)), map);
}

// Cases include an end at tick 0 and a ppq of 1 with a meter on the largest tick. Others use ppq
// 32767 with close tempo changes, and meters with denominators 64 and 2.
INSTANTIATE_TEST_SUITE_P(
    SMFWriter, SMFRoundTrip,
    ::testing::Values(
        std::pair{at120, std::int64_t{1}}, std::pair{at120, std::int64_t{0}},
        std::pair{twoChanges, std::int64_t{1921}},
        std::pair{TempoMap{1, {{0, 1}, {1, 0xFFFFFF}}, {{0, 255, 4}, {0x0FFFFFFF, 1, 2}}},
                  std::int64_t{0x0FFFFFFF}},
        std::pair{TempoMap{32767, {{0, 600000}, {128, 600001}, {16384, 300000}}, {{0, 7, 4}, {16384, 13, 4}}},
                  std::int64_t{20000}},
        std::pair{TempoMap{960, {{0, 500000}}, {{0, 4, 4}, {3840, 5, 64}, {3900, 3, 2}}},
                  std::int64_t{1 << 21}}));

std::filesystem::path midicsvProgram() {
    const char* path = std::getenv("PATH");
    // With PATH unset the search falls back to /usr/bin and /bin.
    std::istringstream folders(path ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        auto candidate = std::filesystem::path(folder) / "midicsv";
        // Empty PATH entries are skipped rather than read as the current folder, and the first
        // executable midicsv found wins.
        if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    // An empty path makes the caller skip the test.
    return {};
}

TEST(SMFWriter, AnotherMIDIToolSeesTheSameEvents) {
    const auto midicsv = midicsvProgram();
    if (midicsv.empty()) GTEST_SKIP() << "midicsv is not installed";
    const TempoMap map{
        960, {{0, 500000}, {960, 250000}, {5000, 612345}}, {{0, 4, 4}, {960, 7, 8}, {4000, 2, 1}}};
    test::TempDir folder;
    test::writeFile(folder / "tempo.mid", map.smf(6000));

    const auto result = test::runProgram(midicsv.string(), {(folder / "tempo.mid").string()});
    ASSERT_EQ(result.status, 0) << result.err;
    std::vector<std::string> events;
    std::istringstream lines(result.out);
    // Only header, tempo, time-signature and end-of-track records are kept, so any other records
    // midicsv prints do not affect the comparison.
    for (std::string line; std::getline(lines, line);)
        if (line.find("Tempo") != std::string::npos || line.find("Time_signature") != std::string::npos ||
            line.find("Header") != std::string::npos || line.find("End_track") != std::string::npos)
            events.push_back(line);
    // midicsv shows the denominator as its power-of-two exponent, so 4, 8 and 1 appear as 2, 3 and
    // 0. Both tracks end at the requested tick 6000.
    EXPECT_EQ(events, (std::vector<std::string>{
                          "0, 0, Header, 1, 2, 960", "1, 0, Tempo, 500000",
                          "1, 0, Time_signature, 4, 2, 24, 8", "1, 960, Tempo, 250000",
                          "1, 960, Time_signature, 7, 3, 24, 8", "1, 4000, Time_signature, 2, 0, 24, 8",
                          "1, 5000, Tempo, 612345", "1, 6000, End_track", "2, 6000, End_track"}));
}

}  // namespace
}  // namespace oravi
