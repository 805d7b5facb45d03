// What the helper programs we start get from us, and what they leave behind: each sees only its
// three standard streams, and once an import or a handoff has returned no child of ours remains,
// running or waiting to be reaped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "base/Messages.h"
#include "daw/ChildProcess.h"
#include "daw/DAWBridge.h"
#include "daw/DAWClient.h"
#include "daw/DAWFixture.h"
#include "daw/FakeUtility.h"
#include "daw/HandoffBridge.h"
#include "daw/HandoffPackages.h"
#include "support/Environment.h"
#include "support/TempDir.h"

namespace oravi::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

const fs::path quaverloomStandIn = fs::path(VELMORA_BUNDLE_DIR) / "Contents" / "Helpers" / "quaverloom-cli";

// Python that defines open_descriptors(): every descriptor open in the process, number (as text)
// → what it points at.
const char* const descriptorLister = R"(import json, os, sys
def open_descriptors():
    found = {}
    for name in os.listdir("/proc/self/fd"):
        try:
            found[name] = os.readlink("/proc/self/fd/" + name)
        except OSError:
            pass  # the listing's own descriptor, closed again by now
    return found
)";

// A descriptor without close-on-exec, open for the length of a test: what this process may have
// inherited from whatever started it, or what a library may open. No child may receive it.
class InheritableDescriptor {
public:
    InheritableDescriptor() : descriptor_(::open("/dev/null", O_RDONLY)) {}
    ~InheritableDescriptor() { ::close(descriptor_); }
    InheritableDescriptor(const InheritableDescriptor&) = delete;
    InheritableDescriptor& operator=(const InheritableDescriptor&) = delete;
    int get() const { return descriptor_; }

private:
    int descriptor_;
};

std::set<std::string> numbers(const json& listing) {
    std::set<std::string> out;
    for (const auto& [number, target] : listing.items()) out.insert(number);
    return out;
}

const std::set<std::string> threeStreams{"0", "1", "2"};

bool isPipe(const json& target) {
    return target.is_string() && target.get<std::string>().rfind("pipe:", 0) == 0;
}

TEST(ProcessHygiene, EveryDAWUtilitySeesOnlyItsThreeStreams) {
    ScopedLanguage language("en");
    TempDir dir;
    const InheritableDescriptor inheritable;
    ASSERT_GT(inheritable.get(), 2);
    const auto utility = writeScript(dir / "utility", pythonShebang() + descriptorLister + R"(
for line in sys.stdin:
    request = json.loads(line)
    text = json.dumps(open_descriptors())
    print(json.dumps({"id": request["id"], "result": {"content": [{"type": "text", "text": text}], "isError": False}}), flush=True)
)");
    // A few clients alive at once, so a new utility would also see the pipes of the others.
    std::deque<std::unique_ptr<DAWClient>> alive;
    for (int spawn = 0; spawn < 50; ++spawn) {
        alive.push_back(std::make_unique<DAWClient>(utility));
        if (alive.size() > 4) alive.pop_front();
        const auto listing = alive.back()->tool("list", json::object());
        ASSERT_EQ(numbers(listing), threeStreams) << "spawn " << spawn << ": " << listing.dump();
        EXPECT_TRUE(isPipe(listing["0"]) && isPipe(listing["1"])) << listing.dump();
        EXPECT_EQ(listing["2"], "/dev/null");
    }
}

TEST(ProcessHygiene, EveryHandoffToolSeesOnlyItsThreeStreams) {
    ScopedLanguage language("en");
    TempDir dir;
    const InheritableDescriptor inheritable;
    const auto tool = writeScript(
        dir / "Corvane", pythonShebang() + descriptorLister +
                             R"(print(json.dumps({"output": json.dumps(open_descriptors()), "songs": 0})))"
                             "\n");
    for (int spawn = 0; spawn < 5; ++spawn) {
        const auto result = HandoffBridge::run(dir / "pkg", dir / "out", HandoffBridge::Target::live,
                                               std::nullopt, std::nullopt, tool);
        const auto listing = json::parse(result.output);
        ASSERT_EQ(numbers(listing), threeStreams) << "spawn " << spawn << ": " << result.output;
        EXPECT_TRUE(isPipe(listing["1"]) && isPipe(listing["2"])) << result.output;
    }
}

TEST(ProcessHygiene, EveryDetachedProgramSeesOnlyItsThreeStreams) {
    TempDir dir;
    const InheritableDescriptor inheritable;
    // Writes its listing under a temporary name and renames it, so a half-written file is never read.
    const auto program = writeScript(dir / "player", pythonShebang() + descriptorLister + R"(
listing = json.dumps(open_descriptors())
with open(sys.argv[1] + ".part", "w") as out:
    out.write(listing)
os.rename(sys.argv[1] + ".part", sys.argv[1])
)");
    for (int spawn = 0; spawn < 3; ++spawn) {
        const auto report = dir / ("listing-" + std::to_string(spawn));
        launchDetached(program, {report.string()}, {});
        const auto giveUp = std::chrono::steady_clock::now() + 20s;
        while (!fs::exists(report) && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(20ms);
        ASSERT_TRUE(fs::exists(report)) << "spawn " << spawn << " never reported";
        const auto listing = json::parse(readFile(report));
        ASSERT_EQ(numbers(listing), threeStreams) << "spawn " << spawn << ": " << listing.dump();
        for (const auto* stream : {"0", "1", "2"}) EXPECT_EQ(listing[stream], "/dev/null") << stream;
    }
}

// The processes whose parent is this process, whatever their state (a zombie included), from /proc.
std::set<pid_t> ourChildren() {
    std::set<pid_t> children;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const auto name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;  // ended meanwhile
        // "pid (command) state ppid …"; the command may itself hold spaces and parentheses.
        const auto afterCommand = line.rfind(')');
        if (afterCommand == std::string::npos) continue;
        char state = 0;
        long parent = 0;
        if (std::sscanf(line.c_str() + afterCommand + 1, " %c %ld", &state, &parent) == 2 &&
            parent == ::getpid())
            children.insert(static_cast<pid_t>(std::stol(name)));
    }
    return children;
}

// Runs `operation` and returns the children it left behind; `failure` gets its error message, if any.
template <typename Operation>
std::set<pid_t> childrenLeftBy(Operation operation, std::string& failure) {
    const auto before = ourChildren();
    try {
        operation();
    } catch (const std::exception& error) {
        failure = error.what();
    }
    std::set<pid_t> left;
    for (const auto pid : ourChildren())
        if (!before.count(pid)) left.insert(pid);
    return left;
}

class ProcessHygieneAfterUse : public testing::Test {
protected:
    ScopedLanguage language{"en"};
    TempDir dir;
    fs::path package = exportTwoSongPackage(dir);
    fs::path work = fs::canonical(dir.path());
};

TEST_F(ProcessHygieneAfterUse, AnImportLeavesNoChildWhetherItSucceedsOrFails) {
    // A DAW that refuses the first command and then ignores the request to end: the import fails,
    // and the utility must still be ended and reaped.
    const auto stubborn = writeScript(dir / "stubborn", pythonShebang() + R"(import json, signal, sys, time
signal.signal(signal.SIGTERM, signal.SIG_IGN)
request = json.loads(sys.stdin.readline())
print(json.dumps({"id": request["id"], "result": {"content": [{"type": "text", "text": "No."}], "isError": True}}), flush=True)
time.sleep(60)
)");
    // A DAW that dies after reading the first request.
    const auto dying = writeScript(dir / "dying", "#!/bin/sh\nread -r request\nexit 1\n");

    struct Case {
        const char* name;
        fs::path utility;
        std::string failure;
    };
    for (const Case& c :
         {Case{"stand-in", quaverloomStandIn, ""}, Case{"refuses and ignores TERM", stubborn, "No."},
          Case{"dies mid-call", dying, "The DAW importer ended early."}}) {
        SCOPED_TRACE(c.name);
        const auto destination = work / (std::string("DAW ") + c.name);
        std::string failure;
        EXPECT_EQ(childrenLeftBy(
                      [&] {
                          DAWBridge::importPackage(package, DAWBridge::ImportMode::show(), destination,
                                                   c.utility);
                      },
                      failure),
                  std::set<pid_t>{});
        EXPECT_EQ(failure, c.failure);
    }
}

TEST_F(ProcessHygieneAfterUse, AHandoffLeavesNoChildWhetherItSucceedsOrFails) {
    const auto failing = writeScript(dir / "failing", "#!/bin/sh\necho 'Cannot hand off.' >&2\nexit 2\n");
    struct Case {
        const char* name;
        fs::path tool;
        std::string failure;
    };
    for (const Case& c : {Case{"our handoff tool", fs::path(corvaneProgram()), ""},
                          Case{"a failing tool", failing, "Cannot hand off."}}) {
        SCOPED_TRACE(c.name);
        fs::remove_all(work / "Handoff");  // a handoff goes only into a new or empty folder
        std::string failure;
        EXPECT_EQ(childrenLeftBy(
                      [&] {
                          HandoffBridge::run(package, work / "Handoff", HandoffBridge::Target::reaper,
                                             std::nullopt, std::nullopt, c.tool);
                      },
                      failure),
                  std::set<pid_t>{});
        EXPECT_EQ(failure, c.failure);
    }
}

}  // namespace
}  // namespace oravi::test
