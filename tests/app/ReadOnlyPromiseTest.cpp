// Sources are only ever read. After every command of the program has run on a copy of the
// demonstration show (inspect, export, the DAW import and the handoff of its package), every file
// and folder of that copy is exactly as it was, down to the inode and the nanosecond; and the DAW
// commands leave the content and the entries of the package they read as they were.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>

#include "base/Fingerprint.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"
#include "tools/ToolPaths.h"

namespace oravi {
namespace {

namespace fs = std::filesystem;
using test::runProgram;
using test::TempDir;
using test::velmoraProgram;

// What a source entry is: its type and permissions, size, identity, times, and for a file its
// content. The change time moves with any metadata change (a new hard link, a mode change, a time
// set back by hand); a folder's modification time moves with any entry created or removed in it,
// even one that is gone again.
struct EntryState {
    mode_t mode = 0;
    off_t size = 0;
    ino_t inode = 0;
    nlink_t links = 0;
    long long modifiedNanoseconds = 0;
    long long changedNanoseconds = 0;
    std::string content;  // SHA-256 of a file, target of a link

    bool operator==(const EntryState&) const = default;

    // Without the link count and the change time: the handoff tool may hard-link package files
    // into its output folder, which adds a name to the file but changes nothing in it.
    EntryState withoutLinks() const {
        EntryState state = *this;
        state.links = 0;
        state.changedNanoseconds = 0;
        return state;
    }
};

std::ostream& operator<<(std::ostream& out, const EntryState& state) {
    return out << "mode " << std::oct << state.mode << std::dec << ", size " << state.size << ", inode "
               << state.inode << ", links " << state.links << ", mtime " << state.modifiedNanoseconds
               << ", ctime " << state.changedNanoseconds << ", " << state.content;
}

long long nanoseconds(const timespec& time) { return time.tv_sec * 1000000000LL + time.tv_nsec; }

// Every entry under `root` (the root itself as ""), by its path relative to the root.
std::map<std::string, EntryState> snapshot(const fs::path& root) {
    std::map<std::string, EntryState> entries;
    const auto record = [&](const fs::path& path) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0) {
            ADD_FAILURE() << "cannot stat " << path;
            return;
        }
        EntryState state{status.st_mode,
                         status.st_size,
                         status.st_ino,
                         status.st_nlink,
                         nanoseconds(status.st_mtim),
                         nanoseconds(status.st_ctim),
                         {}};
        if (S_ISREG(status.st_mode)) state.content = fingerprint(path);
        if (S_ISLNK(status.st_mode)) state.content = fs::read_symlink(path).string();
        entries[path.lexically_relative(root).generic_string()] = state;
    };
    record(root);
    for (const auto& entry : fs::recursive_directory_iterator(root)) record(entry.path());
    return entries;
}

enum class Links { compared, ignored };

void expectUnchanged(const std::map<std::string, EntryState>& before, const fs::path& root,
                     const std::string& after, Links links = Links::compared) {
    const auto now = snapshot(root);
    for (const auto& [path, state] : before) {
        const auto found = now.find(path);
        if (found == now.end()) {
            ADD_FAILURE() << after << ": \"" << path << "\" is gone";
        } else if (links == Links::compared) {
            EXPECT_EQ(found->second, state) << after << ": \"" << path << "\" changed";
        } else {
            EXPECT_EQ(found->second.withoutLinks(), state.withoutLinks())
                << after << ": \"" << path << "\" changed";
        }
    }
    for (const auto& [path, state] : now)
        if (!before.count(path)) ADD_FAILURE() << after << ": \"" << path << "\" appeared";
}

TEST(ReadOnlyPromise, NoCommandChangesTheDemonstrationShowOrThePackageItReads) {
    TempDir dir;
    TempDir config;
    const auto show = dir / "Show";
    fs::create_directory(show);
    fs::copy_file(test::bundledDemo() / "Show.json", show / "Show.json");
    fs::copy(test::bundledDemo() / "Songs", show / "Songs", fs::copy_options::recursive);
    const auto out = dir / "Out";
    fs::create_directory(out);
    const auto sources = snapshot(show);
    ASSERT_GT(sources.size(), 10u);

    const auto velmora = [&](const std::vector<std::string>& arguments) {
        const auto result =
            runProgram(velmoraProgram(), arguments,
                       {{"ORAVI_SHOW_LANG", "en"}, {"XDG_CONFIG_HOME", config.path().string()}});
        EXPECT_EQ(result.status, 0) << arguments.front() << ": " << result.err;
    };
    const auto worksheet = (show / "Show.json").string();
    const auto package = (out / "Package").string();

    velmora({"--inspect", worksheet});
    expectUnchanged(sources, show, "--inspect");
    velmora({"--levels", worksheet, "e02=live"});
    expectUnchanged(sources, show, "--levels");
    velmora({"--export", worksheet, package});
    ASSERT_TRUE(fs::is_regular_file(out / "Package" / "show.json"));
    expectUnchanged(sources, show, "--export");

    const auto exported = snapshot(package);
    velmora({"--to-daw", package, (out / "DAW").string()});
    ASSERT_TRUE(fs::is_regular_file(out / "DAW" / "Show.qloom"));
    velmora({"--to-daw", package, (out / "DAW song").string(), "e02"});
    velmora({"--handoff", "all", package, (out / "Handoff").string()});
    ASSERT_TRUE(fs::is_directory(out / "Handoff"));
    expectUnchanged(sources, show, "the DAW commands");
    expectUnchanged(exported, package, "the DAW commands (package)", Links::ignored);
}

}  // namespace
}  // namespace oravi
