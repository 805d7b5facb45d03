// Ctrl+C, a closed terminal or a stop request in the middle of long work: the running velmora is
// sent SIGINT, SIGHUP or SIGTERM at several moments of an export, a DAW import and a handoff. It
// says in one line that nothing was written, exits with 128 plus the signal's number, and leaves no
// staging folder, no destination and no helper process behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

#include "daw/FakeUtility.h"
#include "support/RunProgram.h"
#include "support/ShowFixture.h"
#include "support/TempDir.h"

namespace oravi {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::TempDir;

const std::string cancelledLine = "Cancelled; nothing was written.\n";

// velmora running in the background, its output captured in files.
class Running {
public:
    // `ignored`: signals the program inherits as ignored, as from nohup or a shell's background job.
    Running(const std::string& program, const std::vector<std::string>& arguments, const fs::path& folder,
            const std::vector<int>& ignored = {})
        : out_(capture_ / "out"), err_(capture_ / "err") {
        pid_ = ::fork();
        if (pid_ == 0) {
            for (const int signal : ignored) ::signal(signal, SIG_IGN);
            ::setenv("ORAVI_SHOW_LANG", "en", 1);
            ::setenv("XDG_CONFIG_HOME", capture_.path().c_str(), 1);
            const int in = ::open("/dev/null", O_RDONLY);
            const int out = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(in, 0);
            ::dup2(out, 1);
            ::dup2(err, 2);
            if (::chdir(folder.c_str()) != 0) ::_exit(126);
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
    }
    ~Running() {
        if (!reaped_) {
            ::kill(pid_, SIGKILL);
            wait();
        }
    }

    pid_t pid() const { return pid_; }
    bool running() {
        int status = 0;
        if (reaped_) return false;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            reaped_ = true;
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return false;
        }
        return true;
    }
    // True once the program catches SIGINT, that is once it has begun.
    bool catchesInterruptions() const { return signalMask("SigCgt:", SIGINT); }
    // Whether `signal` is in the mask of /proc/<pid>/status named by `field` ("SigIgn:", "SigCgt:").
    bool signalMask(const std::string& field, int signal) const {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.starts_with(field))
                return (std::stoull(line.substr(field.size()), nullptr, 16) >> (signal - 1)) & 1;
        return false;
    }
    int wait() {
        int status = 0;
        if (!reaped_) {
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
            reaped_ = true;
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        return status_;
    }
    std::string out() const { return test::readFile(out_); }
    std::string err() const { return test::readFile(err_); }

private:
    TempDir capture_;
    fs::path out_;
    fs::path err_;
    pid_t pid_ = -1;
    bool reaped_ = false;
    int status_ = -1;
};

// Polls `ready` until it holds or the program ended; true when it held.
bool waitFor(Running& program, const std::function<bool()>& ready) {
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < until) {
        if (ready()) return true;
        if (!program.running()) return false;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& item : fs::directory_iterator(folder)) names.insert(item.path().filename().string());
    return names;
}

bool hasHiddenEntry(const fs::path& folder) {
    for (const auto& name : namesIn(folder))
        if (name.starts_with(".")) return true;
    return false;
}

// A bundle of its own around the built program, with helper stand-ins that do nothing for a long
// time, so a signal always finds them at work: they record their pid, and the handoff tool begins
// its output folder first. The DAW utility never answers and ignores SIGTERM, as a hung one does.
struct SlowBundle {
    TempDir dir;
    fs::path program = dir / "Velmora.app" / "Contents" / "MacOS" / "velmora";
    fs::path helpers = dir / "Velmora.app" / "Contents" / "Helpers";

    SlowBundle() {
        fs::create_directories(program.parent_path());
        fs::copy_file(test::velmoraProgram(), program);
        test::writeScript(
            helpers / "quaverloom-cli",
            "#!/bin/sh\ntrap '' TERM\necho $$ > \"" + (dir / "helper.pid").string() + "\"\nexec sleep 30\n");
        test::writeScript(helpers / "Corvane",
                          "#!/bin/sh\nmkdir \"$2\" && touch \"$2/begun.txt\"\necho $$ > \"" +
                              (dir / "helper.pid").string() + "\"\nexec sleep 30\n");
    }
    bool helperStarted() const {
        return fs::exists(dir / "helper.pid") && fs::file_size(dir / "helper.pid") > 0;
    }
    pid_t helper() const { return static_cast<pid_t>(std::stoi(test::readFile(dir / "helper.pid"))); }
};

enum class Moment { commandBegun, stagingFolderMade, helperRunning };

struct InterruptionCase {
    const char* command;
    Moment moment;
    std::vector<int> signals;  // sent one after the other, a later one during the first one's clean-up
};

std::string describe(const ::testing::TestParamInfo<InterruptionCase>& info) {
    static const char* const moments[] = {"Begun", "Staging", "Helper"};
    std::string name = std::string(info.param.command + 2) + moments[static_cast<int>(info.param.moment)];
    for (const int signal : info.param.signals)
        name += signal == SIGINT ? "Int" : signal == SIGTERM ? "Term" : "Hup";
    for (auto& c : name)
        if (c == '-') c = '_';
    return name;
}

class Interruption : public ::testing::TestWithParam<InterruptionCase> {
protected:
    SlowBundle bundle;
    test::ShowFixture show;
    TempDir place;

    void SetUp() override {
        // Long enough stems that an export is still writing when the staging folder appears.
        show.addStem("songs/a", "drums.wav", test::pcmFormat(2, 48000, 24), 48000 * 20, std::nullopt, 1);
        show.addStem("songs/a", "bass.wav", test::pcmFormat(1, 48000, 16), 48000 * 20, std::nullopt, 2);
        show.revision()["lengthFrames"] = 48000 * 20;
        show.save();
        fs::create_directories(place / "pkg");  // what to-daw and handoff are given; they never get far
    }

    std::vector<std::string> arguments() const {
        const std::string command = GetParam().command;
        if (command == "--export") return {command, show.worksheetPath().string(), "out"};
        if (command == "--to-daw") return {command, "pkg", "out"};
        return {command, "reaper", "pkg", "out"};
    }
};

TEST_P(Interruption, SaysSoExitsWith128PlusTheSignalAndLeavesNothing) {
    const auto& param = GetParam();
    if (std::string(param.command) == "--to-daw") {
        // The import verifies a real package before it starts the DAW utility.
        fs::remove_all(place / "pkg");
        const auto exported = test::runProgram(
            test::velmoraProgram(), {"--export", show.worksheetPath().string(), (place / "pkg").string()},
            {{"ORAVI_SHOW_LANG", "en"}});
        ASSERT_EQ(exported.status, 0) << exported.err;
    }
    const auto before = namesIn(place.path());
    Running velmora(bundle.program.string(), arguments(), place.path());

    bool reached = false;
    switch (param.moment) {
        case Moment::commandBegun:
            reached = waitFor(velmora, [&] { return velmora.catchesInterruptions(); });
            break;
        case Moment::stagingFolderMade:
            reached = waitFor(velmora, [&] { return hasHiddenEntry(place.path()); });
            break;
        case Moment::helperRunning:
            reached = waitFor(velmora, [&] { return bundle.helperStarted(); });
            break;
    }
    ASSERT_TRUE(reached) << velmora.err();
    // A later signal comes while the first one's clean-up runs.
    const auto sent = std::chrono::steady_clock::now();
    for (const int signal : param.signals) {
        ::kill(velmora.pid(), signal);
        std::this_thread::sleep_for(20ms);
    }
    const int status = velmora.wait();
    // A helper that does not answer, or ignores the request to end, is killed after a short grace.
    EXPECT_LT(std::chrono::steady_clock::now() - sent, 3s);

    // Under load the second signal can reach the program before it has taken the first; the status
    // names whichever it took first.
    std::set<int> expected;
    for (const int signal : param.signals) expected.insert(128 + signal);
    EXPECT_TRUE(expected.count(status)) << status << " " << velmora.err();
    EXPECT_EQ(velmora.err(), cancelledLine);
    EXPECT_EQ(velmora.out(), "");
    EXPECT_EQ(namesIn(place.path()), before);
    if (bundle.helperStarted()) {
        EXPECT_TRUE(test::processGone(bundle.helper()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, Interruption,
    ::testing::Values(InterruptionCase{"--export", Moment::commandBegun, {SIGINT}},
                      InterruptionCase{"--export", Moment::commandBegun, {SIGHUP}},
                      InterruptionCase{"--export", Moment::stagingFolderMade, {SIGTERM}},
                      InterruptionCase{"--export", Moment::stagingFolderMade, {SIGINT, SIGTERM}},
                      InterruptionCase{"--to-daw", Moment::commandBegun, {SIGTERM}},
                      InterruptionCase{"--to-daw", Moment::helperRunning, {SIGINT}},
                      InterruptionCase{"--to-daw", Moment::helperRunning, {SIGTERM}},
                      InterruptionCase{"--to-daw", Moment::helperRunning, {SIGHUP, SIGINT}},
                      InterruptionCase{"--handoff", Moment::commandBegun, {SIGHUP}},
                      InterruptionCase{"--handoff", Moment::helperRunning, {SIGTERM}},
                      InterruptionCase{"--handoff", Moment::helperRunning, {SIGINT, SIGHUP}}),
    describe);

// A signal the program was started with ignored (nohup, a shell's background job, `trap '' INT`)
// stays ignored: the export runs to its end. A signal that is not ignored still stops it.
TEST(InheritedIgnoredSignal, StaysIgnoredWhileTheOthersStillStop) {
    struct Case {
        int ignored;
        std::vector<int> sent;
        int status;
    };
    const Case cases[] = {
        {SIGHUP, {SIGHUP}, 0},
        {SIGINT, {SIGINT}, 0},
        {SIGHUP, {SIGHUP, SIGTERM}, 128 + SIGTERM},
    };
    test::ShowFixture show;
    show.addStem("songs/a", "drums.wav", test::pcmFormat(2, 48000, 24), 48000 * 20, std::nullopt, 1);
    show.addStem("songs/a", "bass.wav", test::pcmFormat(1, 48000, 16), 48000 * 20, std::nullopt, 2);
    show.revision()["lengthFrames"] = 48000 * 20;
    show.save();
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "ignored " << c.ignored << ", last sent " << c.sent.back());
        TempDir place;
        Running velmora(test::velmoraProgram(), {"--export", show.worksheetPath().string(), "out"},
                        place.path(), {c.ignored});
        ASSERT_TRUE(waitFor(velmora, [&] { return hasHiddenEntry(place.path()); })) << velmora.err();
        EXPECT_TRUE(velmora.signalMask("SigIgn:", c.ignored));
        for (const int signal : c.sent) ::kill(velmora.pid(), signal);
        const int status = velmora.wait();
        EXPECT_EQ(status, c.status) << velmora.err();
        if (c.status == 0) {
            EXPECT_EQ(velmora.err(), "");
            EXPECT_TRUE(fs::exists(place / "out" / "show.json"));
            EXPECT_EQ(namesIn(place.path()), std::set<std::string>{"out"});
        } else {
            EXPECT_EQ(velmora.err(), cancelledLine);
            EXPECT_TRUE(namesIn(place.path()).empty());
        }
    }
}

}  // namespace
}  // namespace oravi
