/*
 * Tests fillWindow, the loop that fills a buffer through a PositionalRead callback. ScriptedReads
 * plays back a fixed list of outcomes against an in-memory file and logs the offset and count of
 * each request. The cases expect EINTR to be retried at the same offset and a short read to
 * continue from where it stopped. A 0 result ends the fill early, returning the bytes read so far,
 * and any other error throws WAVFileHeaderError::unreadable.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include "wav/WAVFileHeaderError.h"
#include "wav/WindowRead.h"

namespace oravi {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The read loop on its own, with reads that are interrupted, come up short or fail.
struct ScriptedReads {
    struct Step {
        ssize_t result;  // bytes to deliver, 0 for end of file, -1 to fail with `error`
        int error = 0;
    };
    ScriptedReads(std::vector<Step> steps, Bytes file) : steps(std::move(steps)), file(std::move(file)) {}

    std::vector<Step> steps;
    Bytes file;
    std::vector<std::pair<std::uint64_t, std::size_t>> calls;  // offset and count asked for

    PositionalRead reader() {
        // The callback captures this, so the ScriptedReads must outlive it. steps.at throws if
        // fillWindow asks for more reads than were scripted.
        return [this](std::uint8_t* into, std::size_t count, std::uint64_t offset) -> ssize_t {
            calls.emplace_back(offset, count);
            const Step step = steps.at(calls.size() - 1);
            if (step.result < 0) {
                errno = step.error;
                return -1;
            }
            // Delivers at most what was asked for; offset plus the delivered count must stay
            // inside file.
            const auto given = std::min<std::size_t>(static_cast<std::size_t>(step.result), count);
            std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(offset), given, into);
            return static_cast<ssize_t>(given);
        };
    }
};

TEST(WAVWindowRead, RetriesInterruptedReadsAndContinuesShortOnes) {
    ScriptedReads reads({{-1, EINTR}, {3}, {-1, EINTR}, {4}, {3}}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    Bytes buffer(10);
    EXPECT_EQ(fillWindow(buffer, reads.reader()), 10u);
    EXPECT_EQ(buffer, reads.file);
    using Call = std::pair<std::uint64_t, std::size_t>;
    // EINTR repeats the same request, and each short read moves on: 0 + 3 and then 3 + 4 leave 3
    // bytes to ask for at offset 7.
    EXPECT_EQ(reads.calls, (std::vector<Call>{{0, 10}, {0, 10}, {3, 7}, {3, 7}, {7, 3}}));
}

TEST(WAVWindowRead, StopsWhereTheFileEndedEarly) {
    ScriptedReads reads({{4}, {0}}, {1, 2, 3, 4});
    Bytes buffer(10);
    EXPECT_EQ(fillWindow(buffer, reads.reader()), 4u);
}

TEST(WAVWindowRead, OtherFailuresMakeTheFileUnreadable) {
    // EAGAIN counts as a failure here, not as a retry like EINTR.
    for (const int error : {EIO, EISDIR, EAGAIN}) {
        ScriptedReads reads({{2}, {-1, error}}, {1, 2, 3, 4});
        Bytes buffer(4);
        EXPECT_THROW(
            {
                try {
                    fillWindow(buffer, reads.reader());
                } catch (const WAVFileHeaderError& thrown) {
                    EXPECT_EQ(thrown, WAVFileHeaderError::unreadable());
                    // Rethrown so EXPECT_THROW sees the exception after its kind has been checked.
                    throw;
                }
            },
            WAVFileHeaderError)
            << error;
    }
}

}  // namespace
}  // namespace oravi
