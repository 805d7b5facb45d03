/*
 * Tests the reading of the settings file at XDG_CONFIG_HOME/ORAVI/Velmora.conf. A change made in
 * place is seen on the next read, and a file of exactly UserDefaults::storeBound bytes is read. A
 * FIFO, a folder, a link to /dev/zero or a file one byte over the bound counts as no store, and is
 * handled within a second. The last test runs the velmora program with a FIFO in place and expects
 * the same output as with no store at all.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include "base/Messages.h"
#include "base/UserDefaults.h"
#include "support/Environment.h"
#include "support/RunProgram.h"

namespace oravi {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;
using test::TempDir;

fs::path storeIn(const TempDir& config) {
    // The folder is made here so each test can put a file, FIFO, folder or link at the store path
    // itself.
    fs::create_directories(config / "ORAVI");
    return config / "ORAVI" / "Velmora.conf";
}

// "[General]\nshowLanguage=en\n" followed by comment lines up to exactly `size` bytes.
std::string englishStoreOf(std::size_t size) {
    std::string text = "[General]\nshowLanguage=en\n";
    // Each pass adds min(remaining, 80) bytes: that many semicolons minus one, then a line feed.
    // So the text ends at exactly `size`, and no line is longer than 80 bytes.
    while (text.size() < size)
        text += std::string(std::min<std::size_t>(size - text.size(), 80) - 1, ';') + "\n";
    // Only shortens sizes below the 26-byte header; otherwise it changes nothing.
    text.resize(size, '\n');
    return text;
}

TEST(SettingsStore, FollowsAChangeMadeInPlaceRightAfterARead) {
    TempDir config;
    ScopedEnv xdg("XDG_CONFIG_HOME", config.path().string());
    ScopedEnv lang("ORAVI_SHOW_LANG", std::nullopt);
    const auto store = storeIn(config);
    test::writeFile(store, std::string("[General]\nshowLanguage=en\n"));
    EXPECT_TRUE(ShowLanguage::english());
    struct stat before {};
    ASSERT_EQ(::stat(store.c_str(), &before), 0);
    {  // same file, same size: only its content and times tell the change
        std::fstream file(store, std::ios::in | std::ios::out);
        // "[General]\n" is 10 bytes and "showLanguage=" is 13, so "en" starts at offset 23 and
        // becomes "zh".
        file.seekp(23);
        file << "zh";
    }
    struct stat after {};
    ASSERT_EQ(::stat(store.c_str(), &after), 0);
    // The same inode and size mean only the content and times differ, so a cache keyed on those
    // two values alone would miss the change.
    ASSERT_EQ(after.st_ino, before.st_ino);
    ASSERT_EQ(after.st_size, before.st_size);
    EXPECT_FALSE(ShowLanguage::english());
    UserDefaults::setString("showLanguage", "en");
    // A write through setString right after is read back too.
    EXPECT_TRUE(ShowLanguage::english());
}

TEST(SettingsStore, AStoreOfExactlyTheBoundIsRead) {
    TempDir config;
    ScopedEnv xdg("XDG_CONFIG_HOME", config.path().string());
    ScopedEnv lang("ORAVI_SHOW_LANG", std::nullopt);
    // A store whose size equals the bound is still inside it.
    test::writeFile(storeIn(config), englishStoreOf(UserDefaults::storeBound));
    EXPECT_TRUE(ShowLanguage::english());
}

struct HostileStore {
    const char* name;
    std::function<void(const fs::path&)> make;
};

class HostileStoreCountsAsAbsent : public ::testing::TestWithParam<HostileStore> {};

TEST_P(HostileStoreCountsAsAbsent, AtOnce) {
    TempDir config;
    ScopedEnv xdg("XDG_CONFIG_HOME", config.path().string());
    ScopedEnv lang("ORAVI_SHOW_LANG", std::nullopt);
    // Builds the hostile object at the store path before the first read.
    GetParam().make(storeIn(config));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(ShowLanguage::english());
    EXPECT_EQ(UserDefaults::string("showLanguage"), std::nullopt);
    // Opening a FIFO with no writer or reading /dev/zero could block or run on, so the one-second
    // limit shows each is rejected without such a read.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, HostileStoreCountsAsAbsent,
    ::testing::Values(
        HostileStore{"FIFO", [](const fs::path& store) { ASSERT_EQ(::mkfifo(store.c_str(), 0644), 0); }},
        HostileStore{"Folder", [](const fs::path& store) { fs::create_directory(store); }},
        HostileStore{"LinkToDevZero", [](const fs::path& store) { fs::create_symlink("/dev/zero", store); }},
        HostileStore{"OneByteOverTheBound",
                     [](const fs::path& store) {
                         // storeBound + 1 bytes: the smallest size that must be refused.
                         test::writeFile(store, englishStoreOf(UserDefaults::storeBound + 1));
                     }}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs the program once with a FIFO as the store and once with an empty config folder, and
// requires identical status, output and error text.
TEST(SettingsStore, AFIFOAtTheStoreLeavesTheProgramAsWithoutAStore) {
    TempDir config;
    ASSERT_EQ(::mkfifo(storeIn(config).c_str(), 0644), 0);
    TempDir empty;
    // A hang ends the child by SIGALRM instead of blocking the suite.
    const auto limited = [] {
        ::alarm(60);
        return std::optional<std::string>();
    };
    const auto withFIFO = test::runProgram(
        test::velmoraProgram(), {"--inspect", "--demo"},
        {{"ORAVI_SHOW_LANG", std::nullopt}, {"XDG_CONFIG_HOME", config.path().string()}}, {}, limited);
    const auto without =
        test::runProgram(test::velmoraProgram(), {"--inspect", "--demo"},
                         {{"ORAVI_SHOW_LANG", std::nullopt}, {"XDG_CONFIG_HOME", empty.path().string()}});
    EXPECT_EQ(withFIFO.status, 0) << withFIFO.err;
    EXPECT_EQ(withFIFO.out, without.out);
    EXPECT_EQ(withFIFO.err, without.err);
}

}  // namespace
}  // namespace oravi
