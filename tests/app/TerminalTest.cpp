// What velmora shows on a terminal: a status line on standard error while a command works, cleared
// before results and failures, and nothing of it when standard error is not a terminal. And a
// window started without a display: one line, exit 1.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <optional>

#include "support/RunProgram.h"
#include "support/ShowFixture.h"
#include "support/TempDir.h"

namespace oravi {
namespace {

namespace fs = std::filesystem;

struct TerminalResult {
    int status = -1;
    std::string terminal;  // everything written to the terminal (standard error)
    std::string out;       // standard output, redirected to a file
};

// Runs velmora with standard error on a pseudo-terminal of 100 columns and standard output in a
// file. `environment` entries are set (or with nullopt unset) in the child.
TerminalResult runOnTerminal(const std::vector<std::string>& arguments,
                             const std::map<std::string, std::optional<std::string>>& environment,
                             const fs::path& folder) {
    test::TempDir capture;
    const auto outPath = capture / "out";
    winsize size{};
    size.ws_col = 100;
    size.ws_row = 24;
    int master = -1;
    const pid_t child = ::forkpty(&master, nullptr, nullptr, &size);
    if (child < 0) throw std::runtime_error("forkpty failed");
    if (child == 0) {
        test::applyEnvironment(environment);
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, STDOUT_FILENO);
        if (::chdir(folder.c_str()) != 0) ::_exit(126);
        const auto program = test::velmoraProgram();
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    TerminalResult result;
    char chunk[4096];
    while (true) {
        const auto got = ::read(master, chunk, sizeof chunk);
        if (got > 0) {
            result.terminal.append(chunk, static_cast<std::size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        break;  // EIO once the child's side is closed
    }
    ::close(master);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = test::readFile(outPath);
    return result;
}

struct StatusLine : ::testing::Test {
    test::ShowFixture show;
    test::TempDir place;
    void SetUp() override {
        show.addDefaultStems("songs/a");
        show.save();
    }
    std::vector<std::string> exportArguments() const {
        return {"--export", show.worksheetPath().string(), "pkg"};
    }
};

TEST_F(StatusLine, IsRewrittenInPlaceAndClearedBeforeTheResult) {
    const auto result = runOnTerminal(
        exportArguments(), {{"ORAVI_SHOW_LANG", "en"}, {"TERM", "xterm"}, {"NO_COLOR", std::nullopt}},
        place.path());
    ASSERT_EQ(result.status, 0) << result.terminal;
    EXPECT_EQ(result.out, "Test Show · 1 songs · 8 files · pkg\n");
    EXPECT_NE(result.terminal.find("\r\033[1mInspecting\033[0m"), std::string::npos) << result.terminal;
    // Three files of one second: stereo 24-bit drums, mono 16-bit bass and click, with headers.
    EXPECT_NE(result.terminal.find("\r\033[1mExporting\033[0m · song 1 of 1 · 0.5 MB of 0.5 MB\033[K"),
              std::string::npos)
        << result.terminal;
    // The line ends cleared, so the terminal shows only what the command printed.
    EXPECT_TRUE(result.terminal.ends_with("\r\033[K")) << result.terminal;
}

TEST_F(StatusLine, HonoursNoColorAndDumbTerminals) {
    const auto plain = runOnTerminal(
        exportArguments(), {{"ORAVI_SHOW_LANG", "en"}, {"TERM", "xterm"}, {"NO_COLOR", "1"}}, place.path());
    ASSERT_EQ(plain.status, 0) << plain.terminal;
    EXPECT_NE(plain.terminal.find("\rExporting · song 1 of 1 · 0.5 MB of 0.5 MB\033[K"), std::string::npos)
        << plain.terminal;
    EXPECT_EQ(plain.terminal.find("\033[1m"), std::string::npos) << plain.terminal;

    fs::remove_all(place / "pkg");
    const auto dumb =
        runOnTerminal(exportArguments(), {{"ORAVI_SHOW_LANG", "en"}, {"TERM", "dumb"}}, place.path());
    ASSERT_EQ(dumb.status, 0) << dumb.terminal;
    EXPECT_EQ(dumb.terminal, "");
}

TEST_F(StatusLine, AFailureIsPrintedOnACleanLine) {
    fs::create_directory(place / "pkg");
    const auto result =
        runOnTerminal(exportArguments(), {{"ORAVI_SHOW_LANG", "en"}, {"TERM", "xterm"}}, place.path());
    EXPECT_EQ(result.status, 1);
    // The terminal turns the line feed into CR LF.
    EXPECT_TRUE(result.terminal.ends_with(
        "\r\033[KA show package of that name exists already; choose a new name.\r\n"))
        << result.terminal;
}

TEST_F(StatusLine, NothingOfItWhenStandardErrorIsNotATerminal) {
    const auto result =
        test::runProgram(test::velmoraProgram(), exportArguments(),
                         {{"ORAVI_SHOW_LANG", "en"}, {"TERM", "xterm"}}, place.path().string());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
}

#ifdef VELMORA_HAS_WINDOW
struct NoDisplayCase {
    std::optional<std::string> display;  // unset, or a display nobody answers on
    std::string language;
    std::string line;
};

class NoDisplay : public ::testing::TestWithParam<NoDisplayCase> {};

TEST_P(NoDisplay, TheWindowSaysWhatToUseInOneLineAndExits1) {
    test::TempDir config;
    const auto result = test::runProgram(test::velmoraProgram(), {},
                                         {{"DISPLAY", GetParam().display},
                                          {"WAYLAND_DISPLAY", std::nullopt},
                                          {"QT_QPA_PLATFORM", std::nullopt},
                                          {"ORAVI_SHOW_LANG", GetParam().language},
                                          {"XDG_CONFIG_HOME", config.path().string()}},
                                         config.path().string());
    // An abort would show as 134 here, and leave a core file where the system writes one.
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, GetParam().line);
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(fs::exists(config / "core"));
}

const std::string noDisplayEn =
    "The window needs a graphical session; without a display, use --inspect, --export, --levels, --verify, "
    "--to-daw or --handoff (see man velmora).\n";
const std::string noDisplayZh =
    "視窗需要圖形桌面；沒有顯示器時請改用 --inspect、--export、--levels、--verify、--to-daw 或 --handoff"
    "（說明見 man velmora）。\n";

INSTANTIATE_TEST_SUITE_P(Languages, NoDisplay,
                         ::testing::Values(NoDisplayCase{std::nullopt, "en", noDisplayEn},
                                           NoDisplayCase{std::nullopt, "zh", noDisplayZh},
                                           NoDisplayCase{":97", "en", noDisplayEn},
                                           NoDisplayCase{":97", "zh", noDisplayZh}));
#endif

}  // namespace
}  // namespace oravi
