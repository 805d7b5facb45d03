// The channel to the DAW utility, against fake utilities that misbehave in one way each.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>

#include "base/Messages.h"
#include "daw/DAWClient.h"
#include "daw/FakeUtility.h"
#include "support/Environment.h"
#include "support/Failure.h"
#include "support/TempDir.h"

namespace oravi::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The English texts of the client's failures; each test that compares them selects "en" first.
const std::string timedOut = "The DAW import timed out.";
const std::string endedEarly = "The DAW importer ended early.";
const std::string tooLarge = "The DAW reply is too large.";
const std::string invalidFormat = "The DAW reply has an invalid format.";

// What one call ended with: the answer's text, or the failure's message.
struct Outcome {
    std::string answer;
    std::string failure;
    // Set for a library parse error, whose text the tests do not compare.
    bool parseError = false;
};

// Sends one "session.new" call and records the dumped result or the failure text. parse_error is
// caught before std::exception, from which it derives; in the other order the general handler
// would take it.
Outcome callOnce(DAWClient& client) {
    Outcome outcome;
    try {
        outcome.answer = client.execute("session.new", {{"name", "x"}}).dump();
    } catch (const nlohmann::json::parse_error& error) {
        outcome.parseError = true;
        outcome.failure = error.what();
    } catch (const std::exception& error) {
        outcome.failure = error.what();
    }
    return outcome;
}

// A utility that answers every request line with the bytes of the file "reply" beside it.
fs::path fixedReplyUtility(const TempDir& dir, const std::string& reply) {
    // The script sends the whole file again for each request line, so every reply carries the same
    // id.
    writeFile(dir / "reply", reply);
    return writeScript(dir / "utility",
                       "#!/bin/sh\nwhile read -r request; do cat \"$(dirname \"$0\")/reply\"; done\n");
}

TEST(DAWClient, MissingOrNonExecutableUtilityIsRefusedBeforeStarting) {
    struct Case {
        const char* name;
        const char* language;
        const char* message;
    };
    // An absent path, a file without execute permission and a folder all give the same message;
    // the last case checks the zh text.
    for (const Case& c : {Case{"absent", "en", "The bundled DAW importer is missing."},
                          Case{"not-executable", "en", "The bundled DAW importer is missing."},
                          Case{"folder", "en", "The bundled DAW importer is missing."},
                          Case{"absent", "zh", "找不到隨附的DAW匯入程式。"}}) {
        SCOPED_TRACE(c.name);
        ScopedLanguage language(c.language);
        TempDir dir;
        // Were it started, the script would leave a mark: a spawn failure would also carry a
        // different (platform) message.
        writeFile(dir / "not-executable", "#!/bin/sh\ntouch \"$(dirname \"$0\")/started\"\n");
        fs::create_directory(dir / "folder");
        try {
            DAWClient client(dir / c.name);
            ADD_FAILURE() << "the client started";
        } catch (const ShowError& error) {
            EXPECT_EQ(error.message(), c.message);
        }
        // Confirms the refusal came before any start, not from a failed spawn.
        EXPECT_FALSE(fs::exists(dir / "started"));
    }
}

TEST(DAWClient, StartsTheUtilityWithMcpAndSendsNumberedRequestLines) {
    ScopedLanguage language("en");
    TempDir dir;
    // Logs its arguments, where its standard error goes, and every request; answers each with
    // the request's own id and the arguments it received.
    const auto utility = writeScript(dir / "utility", pythonShebang() + R"(import json, os, sys
here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "start.json"), "w") as start:
    json.dump({"argv": sys.argv[1:], "stderr": os.readlink("/proc/self/fd/2")}, start)
log = open(os.path.join(here, "requests"), "w")
for line in sys.stdin:
    log.write(line); log.flush()
    request = json.loads(line)
    text = json.dumps(request["params"]["arguments"])
    print(json.dumps({"id": request["id"], "result": {"content": [{"type": "text", "text": text}], "isError": False}}), flush=True)
)");
    {
        // Starting happens in the constructor; the script then records its argv and where fd 2
        // points.
        DAWClient client(utility);
        // execute wraps the command and params as the arguments of an "execute" tool call. The
        // script echoes those arguments back, so the result equals that object.
        EXPECT_EQ(client.execute("session.new", {{"name", "Show"}, {"sample_rate", 48000}}),
                  json({{"command", "session.new"}, {"params", {{"name", "Show"}, {"sample_rate", 48000}}}}));
        // tool sends its name and arguments directly, without the execute wrapper.
        EXPECT_EQ(client.tool("inspect_session", {{"detail", "full"}}), json({{"detail", "full"}}));
    }
    // Read once the client's scope has closed. The script flushes each logged line, so both
    // requests are in the file.
    const auto start = json::parse(readFile(dir / "start.json"));
    EXPECT_EQ(start["argv"], json({"mcp"}));
    // The utility's standard error is sent to /dev/null.
    EXPECT_EQ(start["stderr"], "/dev/null");

    const auto requests = readFile(dir / "requests");
    std::vector<json> lines;
    std::size_t from = 0;
    // Splits on line feeds. `from` reaches the end only if the last byte is a line feed, which the
    // check after the loop relies on.
    for (auto end = requests.find('\n'); end != std::string::npos;
         from = end + 1, end = requests.find('\n', from))
        lines.push_back(json::parse(requests.substr(from, end - from)));
    EXPECT_EQ(from, requests.size()) << "every request ends with a line feed";
    ASSERT_EQ(lines.size(), 2u);
    // Ids start at 1 and rise by one per call; both calls use method "tools/call" with JSON-RPC
    // 2.0.
    EXPECT_EQ(lines[0],
              json::parse(R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"execute",
        "arguments":{"command":"session.new","params":{"name":"Show","sample_rate":48000}}}})"));
    EXPECT_EQ(lines[1],
              json::parse(R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"inspect_session",
        "arguments":{"detail":"full"}}})"));
}

// A package below a folder named with bytes that are not UTF-8: the request cannot be written as
// JSON, so it is refused with a message naming the path, and nothing is sent.
TEST(DAWClient, ATextThatIsNotUTF8IsRefusedBeforeAnythingIsSent) {
    TempDir dir;
    // cat stores every byte received until its input closes, which happens when the client goes.
    const auto utility = writeScript(dir / "utility", "#!/bin/sh\ncat > \"$(dirname \"$0\")/requests\"\n");
    {
        DAWClient client(utility);
        ScopedLanguage en("en");
        EXPECT_EQ(messageOf([&] {
                      // The byte \xFF cannot begin a UTF-8 character; in the message it appears as
                      // U+FFFD, the bytes EF BF BD.
                      client.execute("file.import_audio", {{"path", "/shows/Tour\xFF/bass.wav"}, {"at", 0}});
                  }),
                  "\"/shows/Tour\xEF\xBF\xBD/bass.wav\" is not valid UTF-8 and cannot be given to the DAW.");
        ScopedLanguage zh("zh");
        EXPECT_EQ(messageOf([&] {
                      // \xC3 begins a two-byte character, but '(' cannot continue it, so that one
                      // byte becomes U+FFFD.
                      client.execute("session.save", {{"path", "\xC3("}});
                  }),
                  "「\xEF\xBF\xBD(」不是有效的UTF-8，無法交給DAW。");
    }
    // Empty, so neither refused request reached the utility.
    EXPECT_EQ(readFile(dir / "requests"), "");
}

TEST(DAWClient, ChecksEachReplyEnvelope) {
    struct Case {
        const char* name;
        std::string reply;
        std::string answer;   // the call's result, when it succeeds
        std::string failure;  // else the message
        bool parseError = false;
    };
    // Each reply is checked against the request's id 1. Only the first content item's text is
    // used, and a text that is JSON but not an object gives "{}". A missing or non-boolean isError
    // counts as an error, with the text as the message. A JSON-RPC error member, an id that is
    // missing, text, or 1.0, or a malformed result all give invalidFormat.
    const std::vector<Case> cases{
        {"answer object", replyLine(1, R"({"scene":3})"), R"({"scene":3})", ""},
        {"answer not an object", replyLine(1, "[]"), "{}", ""},
        {"other members ignored",
         R"({"id":1,"extra":true,"result":{"content":[{"type":"text","text":"{}"},{"text":"more"}],"isError":false}})"
         "\n",
         "{}", ""},
        {"isError true", replyLine(1, "Track 4 does not exist.", "true"), "", "Track 4 does not exist."},
        {"isError missing",
         R"({"jsonrpc":"2.0","id":1,"result":{"content":[{"type":"text","text":"no flag"}]}})"
         "\n",
         "", "no flag"},
        {"isError not a boolean", replyLine(1, "string flag", "\"false\""), "", "string flag"},
        {"JSON-RPC error member",
         R"({"jsonrpc":"2.0","id":1,"error":{"code":-32601,"message":"Method not found"}})"
         "\n",
         "", invalidFormat},
        {"id as text",
         R"({"id":"1","result":{"content":[{"text":"{}"}],"isError":false}})"
         "\n",
         "", invalidFormat},
        {"id missing",
         R"({"result":{"content":[{"text":"{}"}],"isError":false}})"
         "\n",
         "", invalidFormat},
        {"id not integral",
         R"({"id":1.0,"result":{"content":[{"text":"{}"}],"isError":false}})"
         "\n",
         "", invalidFormat},
        {"result not an object",
         R"({"id":1,"result":[]})"
         "\n",
         "", invalidFormat},
        {"content empty",
         R"({"id":1,"result":{"content":[],"isError":false}})"
         "\n",
         "", invalidFormat},
        {"content item not an object",
         R"({"id":1,"result":{"content":["{}"],"isError":false}})"
         "\n",
         "", invalidFormat},
        {"text not a string",
         R"({"id":1,"result":{"content":[{"text":{}}],"isError":false}})"
         "\n",
         "", invalidFormat},
        {"reply not an object", "[1]\n", "", invalidFormat},
        {"garbage line", "this is not json\n", "", "", true},
        {"answer text not JSON", replyLine(1, "{scene:"), "", "", true},
    };
    ScopedLanguage language("en");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // A fresh utility for each case, so no case sees bytes left over from another.
        DAWClient client(fixedReplyUtility(dir, c.reply));
        const auto outcome = callOnce(client);
        EXPECT_EQ(outcome.answer, c.answer);
        EXPECT_EQ(outcome.parseError, c.parseError) << outcome.failure;
        // The library's text for a parse error is not compared.
        if (!c.parseError) {
            EXPECT_EQ(outcome.failure, c.failure);
        }
    }
}

TEST(DAWClient, AReplyWithTheEarlierIdFailsTheSecondCall) {
    ScopedLanguage language("en");
    TempDir dir;
    DAWClient client(fixedReplyUtility(dir, replyLine(1, "{}")));
    EXPECT_EQ(callOnce(client).answer, "{}");
    // The second request carries id 2, but the fixed reply still says 1.
    EXPECT_EQ(callOnce(client).failure, invalidFormat);
}

TEST(DAWClient, TwoRepliesInOneReadAreBothKept) {
    ScopedLanguage language("en");
    TempDir dir;
    // Both replies in one write after the first request, then silence: the second call can only
    // succeed from what the first read left over.
    const auto utility = writeScript(dir / "utility", "#!/bin/sh\nread -r request\nprintf '%s%s' '" +
                                                          replyLine(1, R"({"n":1})") + "' '" +
                                                          replyLine(2, R"({"n":2})") + "'\nexec sleep 30\n");
    // Five seconds would be reached if the second call waited for new output; the check below
    // requires under one second.
    DAWClient client(utility, 5s);
    EXPECT_EQ(callOnce(client).answer, R"({"n":1})");
    const auto started = Clock::now();
    EXPECT_EQ(callOnce(client).answer, R"({"n":2})");
    EXPECT_LT(Clock::now() - started, 1s);
}

TEST(DAWClient, AssemblesAReplySplitOverSeveralReads) {
    ScopedLanguage language("en");
    TempDir dir;
    const auto reply = replyLine(1, R"({"scene":1})");
    // Three parts, 0.2 s apart, so they arrive in separate reads and must be joined into one line.
    const auto third = reply.size() / 3;
    const auto utility = writeScript(
        dir / "utility", "#!/bin/sh\nread -r request\nprintf '%s' '" + reply.substr(0, third) +
                             "'\nsleep 0.2\nprintf '%s' '" + reply.substr(third, third) +
                             "'\nsleep 0.2\nprintf '%s' '" + reply.substr(2 * third) + "'\nexec sleep 30\n");
    DAWClient client(utility, 20s);
    EXPECT_EQ(callOnce(client).answer, R"({"scene":1})");
}

TEST(DAWClient, FailsWhenNoWholeLineArrivesInTime) {
    struct Case {
        const char* name;
        std::string script;
        std::chrono::milliseconds deadline;
        std::string failure;
    };
    // A timeout when nothing complete arrives before the deadline; "ended early" when the output
    // closes first, even in the middle of a line.
    const std::vector<Case> cases{
        {"silent", "#!/bin/sh\nexec sleep 30\n", 300ms, timedOut},
        // Bytes keep coming but never a line feed: the deadline covers the whole wait.
        {"trickling", "#!/bin/sh\nwhile true; do printf x; sleep 0.05; done\n", 600ms, timedOut},
        {"exits without answering", "#!/bin/sh\nread -r request\nexit 0\n", 20s, endedEarly},
        {"exits inside a line", "#!/bin/sh\nread -r request\nprintf '%s' '{\"id\":1,'\nexit 0\n", 20s,
         endedEarly},
    };
    ScopedLanguage language("en");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        DAWClient client(writeScript(dir / "utility", c.script), c.deadline);
        const auto started = Clock::now();
        EXPECT_EQ(callOnce(client).failure, c.failure);
        // Only the timeouts are timed; the early ends must not wait for their 20 s deadline, which
        // the same check does not cover.
        if (c.failure == timedOut) {
            // The last wait is truncated to whole milliseconds, so it may end up to 1 ms early.
            EXPECT_GE(Clock::now() - started, c.deadline - 1ms);
            EXPECT_LT(Clock::now() - started, c.deadline + 5s);
        }
    }
}

TEST(DAWClient, TimeOutMessageFollowsTheLanguage) {
    ScopedLanguage language("zh");
    TempDir dir;
    DAWClient client(writeScript(dir / "utility", "#!/bin/sh\nexec sleep 30\n"), 200ms);
    EXPECT_EQ(callOnce(client).failure, "DAW匯入逾時。");
}

TEST(DAWClient, BoundsTheReplyAt32MiB) {
    // 32 MiB: 32 × 1024 × 1024 = 33554432 bytes.
    constexpr long long bound = 33554432;
    struct Case {
        const char* name;
        std::string bytes;  // shell words that print the reply
        std::string failure;
        bool parseError = false;
    };
    // Prints `count` bytes of 'x'.
    const auto filler = [](long long count) {
        return "head -c " + std::to_string(count) + " /dev/zero | tr '\\0' x";
    };
    // At the bound, bound − 1 bytes plus the line feed make exactly 33554432 bytes. One over makes
    // 33554433.
    const std::vector<Case> cases{
        // Exactly the bound, line feed included, is read whole (and then is not JSON).
        {"at the bound", filler(bound - 1) + "; printf '\\n'", "", true},
        {"one byte over", filler(bound) + "; printf '\\n'", tooLarge},
        // 40 MiB with no line feed, then silence: fails once the bound passes, not at the deadline.
        {"40 MiB unterminated", filler(40LL * 1024 * 1024), tooLarge},
    };
    ScopedLanguage language("en");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        DAWClient client(
            writeScript(dir / "utility", "#!/bin/sh\nread -r request\n" + c.bytes + "\nexec sleep 60\n"),
            30s);
        const auto started = Clock::now();
        const auto outcome = callOnce(client);
        EXPECT_EQ(outcome.parseError, c.parseError) << outcome.failure;
        if (!c.parseError) {
            EXPECT_EQ(outcome.failure, c.failure);
        }
        // Well under the 30 s deadline, so the size failure comes from the bound, not from the
        // timer.
        EXPECT_LT(Clock::now() - started, 25s);
    }
}

// Restores the default SIGPIPE action for the test, so a stray signal would end the test program.
class DefaultPipeSignal {
public:
    // signal returns the action it replaces, which the destructor puts back.
    DefaultPipeSignal() { previous_ = ::signal(SIGPIPE, SIG_DFL); }
    ~DefaultPipeSignal() { ::signal(SIGPIPE, previous_); }

private:
    void (*previous_)(int) = nullptr;
};

TEST(DAWClient, WritingToAUtilityThatDiedFailsWithAMessage) {
    DefaultPipeSignal pipeSignal;
    ScopedLanguage language("en");
    TempDir dir;
    // The utility reads one request and exits, so the first call ends early.
    DAWClient client(writeScript(dir / "utility", "#!/bin/sh\nread -r request\nexit 0\n"));
    EXPECT_EQ(callOnce(client).failure, endedEarly);
    // Its output can close a moment before its input: wait until it has ended (not reaping it).
    siginfo_t ended{};
    // WNOWAIT leaves the child unreaped, so its pid stays valid for the client.
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(client.pid()), &ended, WEXITED | WNOWAIT), 0);
    // With the reader gone, the write must fail as a std::system_error carrying EPIPE, not end the
    // program by SIGPIPE.
    try {
        client.execute("session.save", {{"path", "/tmp/x"}});
        ADD_FAILURE() << "the write succeeded";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), EPIPE);
        EXPECT_THAT(error.what(), testing::HasSubstr(std::strerror(EPIPE)));
    }
    // A blocked SIGPIPE would wait as pending rather than end the program; this rules that case
    // out as well.
    sigset_t pending;
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE));
}

TEST(DAWClient, LeavesNoChildProcessBehind) {
    struct Case {
        const char* name;
        std::string script;
    };
    const std::vector<Case> cases{
        {"ends when its input closes", "#!/bin/sh\nwhile read -r request; do :; done\n"},
        {"already ended", "#!/bin/sh\nexit 3\n"},
        {"keeps running", "#!/bin/sh\nexec sleep 30\n"},
        {"ignores the terminate request", "#!/bin/sh\ntrap '' TERM\nexec sleep 30\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        pid_t pid = -1;
        {
            DAWClient client(writeScript(dir / "utility", c.script));
            pid = client.pid();
            ASSERT_GT(pid, 0);
            // Gives each script time to reach its state (trap set, exited or sleeping) before the
            // client goes.
            std::this_thread::sleep_for(100ms);
        }
        // Each of the four behaviours must leave no process behind once the client is destroyed.
        EXPECT_TRUE(processGone(pid));
    }
}

}  // namespace
}  // namespace oravi::test

namespace oravi::test {
namespace {

// A real handler, unlike SIG_IGN, makes each signal interrupt the wait.
void ignoreAlarm(int) {}

// A signal every millisecond interrupts every wait; each wait must restart with the time really
// left, so the call still ends at its deadline instead of being stretched by every interruption.
TEST(DAWClient, SignalsDuringTheWaitDoNotStretchTheDeadline) {
    ScopedLanguage language("en");
    TempDir dir;
    DAWClient client(writeScript(dir / "utility", "#!/bin/sh\nexec sleep 30\n"), 400ms);
    struct sigaction action {};
    action.sa_handler = ignoreAlarm;  // no SA_RESTART: poll returns EINTR
    struct sigaction previous {};
    ::sigaction(SIGALRM, &action, &previous);
    // The first SIGALRM after 1000 µs, then one every 1000 µs.
    const itimerval everyMillisecond{{0, 1000}, {0, 1000}};
    ::setitimer(ITIMER_REAL, &everyMillisecond, nullptr);
    const auto started = Clock::now();
    const auto outcome = callOnce(client);
    const auto took = Clock::now() - started;
    // The timer and the old action are restored right after the call, so later code runs without
    // the signals.
    const itimerval off{};
    ::setitimer(ITIMER_REAL, &off, nullptr);
    ::sigaction(SIGALRM, &previous, nullptr);
    EXPECT_EQ(outcome.failure, timedOut);
    // With the deadline at 400 ms, two seconds would be passed if each interruption restarted the
    // full wait.
    EXPECT_LT(took, 2s);
}

}  // namespace
}  // namespace oravi::test
