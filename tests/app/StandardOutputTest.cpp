// A result that cannot be printed: standard output closed, full, or a pipe whose reader went away.
// The program says so in one line on standard error (after an export: that the package was written
// and where) and exits 1; it is never killed by SIGPIPE.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "support/RunProgram.h"
#include "support/ShowFixture.h"
#include "support/TempDir.h"

namespace oravi {
namespace {

namespace fs = std::filesystem;

// One way of breaking standard output, paired with the errno whose strerror text the program must
// quote; setUp returns nullopt when the breakage is in place, or a short reason when it could not
// be arranged.
struct BrokenOutput {
    const char* name;
    std::function<std::optional<std::string>()> setUp;  // runs in the child, on its standard output
    int error;
};

const std::vector<BrokenOutput>& brokenOutputs() {
    // Built once and shared by both tests; nothing here touches the test process itself, since
    // each lambda only acts on the child's descriptors.
    static const std::vector<BrokenOutput> outputs{{"closed",
                                                    [] {
                                                        ::close(STDOUT_FILENO);
                                                        return std::optional<std::string>();
                                                    },
                                                    EBADF},
                                                   {"full",
                                                    [] {
                                                        // Every write to /dev/full fails with ENOSPC, so the
                                                        // program gets a descriptor that opens fine but
                                                        // takes no byte.
                                                        const int full = ::open("/dev/full", O_WRONLY);
                                                        if (full < 0)
                                                            return std::optional<std::string>("no /dev/full");
                                                        ::dup2(full, STDOUT_FILENO);
                                                        return std::optional<std::string>();
                                                    },
                                                    ENOSPC},
                                                   {"reader gone",
                                                    [] {
                                                        // The read end is closed at once, so the first write
                                                        // to the write end raises SIGPIPE, or fails with
                                                        // EPIPE if the signal does not end the program.
                                                        int ends[2];
                                                        if (::pipe(ends) != 0)
                                                            return std::optional<std::string>("no pipe");
                                                        ::close(ends[0]);
                                                        ::dup2(ends[1], STDOUT_FILENO);
                                                        // As a shell would start it: SIGPIPE at its default,
                                                        // which ends a careless program.
                                                        ::signal(SIGPIPE, SIG_DFL);
                                                        return std::optional<std::string>();
                                                    },
                                                    EPIPE}};
    return outputs;
}

// Each case gets a fresh show and working folder, because the export writes "pkg" there and the
// next case needs it absent again.
TEST(StandardOutput, AnExportThatCannotPrintSaysThePackageWasWrittenAndWhere) {
    for (const auto& broken : brokenOutputs()) {
        SCOPED_TRACE(broken.name);
        test::ShowFixture show;
        show.addDefaultStems("songs/a");
        show.save();
        test::TempDir place;
        const auto result =
            test::runProgram(test::velmoraProgram(), {"--export", show.worksheetPath().string(), "pkg"},
                             {{"ORAVI_SHOW_LANG", "en"}}, place.path().string(), broken.setUp);
        EXPECT_EQ(result.status, 1);
        // The expected text takes strerror of the case's errno, so it follows the platform's
        // wording, e.g. the EBADF text for the closed case.
        EXPECT_EQ(result.err,
                  "The show package was written to \"pkg\", but the result could not be printed: " +
                      std::string(std::strerror(broken.error)) + ".\n");
        // Only printing failed: the package itself must be complete on disk.
        EXPECT_TRUE(fs::is_regular_file(place / "pkg" / "show.json"));
    }
}

// One saved show serves all cases; each broken output is run once per language, with the same
// setUp.
TEST(StandardOutput, OtherCommandsSayTheResultCouldNotBePrinted) {
    test::ShowFixture show;
    show.addDefaultStems("songs/a");
    show.save();
    const std::vector<std::string> inspect{"--inspect", show.worksheetPath().string()};
    for (const auto& broken : brokenOutputs()) {
        SCOPED_TRACE(broken.name);
        const auto en =
            test::runProgram(test::velmoraProgram(), inspect, {{"ORAVI_SHOW_LANG", "en"}}, {}, broken.setUp);
        EXPECT_EQ(en.status, 1);
        EXPECT_EQ(en.err, "Could not print the result: " + std::string(std::strerror(broken.error)) + ".\n");
        const auto zh =
            test::runProgram(test::velmoraProgram(), inspect, {{"ORAVI_SHOW_LANG", "zh"}}, {}, broken.setUp);
        EXPECT_EQ(zh.status, 1);
        // The zh line wraps the same strerror text in its own punctuation, so only the surrounding
        // words differ from the en line.
        EXPECT_EQ(zh.err, "無法輸出結果：" + std::string(std::strerror(broken.error)) + "。\n");
    }
}

}  // namespace
}  // namespace oravi
