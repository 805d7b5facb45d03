/*
 * Exercises the show-package export through its results on disk: each test builds a worksheet with
 * ShowFixture, loads it, snapshots the sources with digests, runs Velmora::exportShow into a
 * TempDir and then compares the package, the manifest and the folders with what the export
 * returned. Failures are produced by swapping the write calls for the scope of a ScopedWriteCalls,
 * either with FaultyCalls, which fails the call for one named file, or with a one-off hook that
 * changes a source or the target mid-way. After any failure, expectNothingLeft and openDescriptors
 * check that neither a package, a staging folder nor an open descriptor remains. The fixture runs
 * in the zh language, so refusals come in Chinese while system errors keep the English "Could not
 * …" form.
 */
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>

#include "base/Fingerprint.h"
#include "base/JSONText.h"
#include "export/PackageWriter.h"
#include "io/WriteCalls.h"
#include "support/Environment.h"
#include "support/Failure.h"
#include "support/SMFBuilder.h"
#include "support/ShowFixture.h"
#include "support/TempDir.h"

namespace oravi {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::readFile;
using test::ShowFixture;
using test::TempDir;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Every regular file below `root`, relative path → SHA-256.
std::map<std::string, std::string> digests(const fs::path& root) {
    std::map<std::string, std::string> result;
    // recursive_directory_iterator does not descend through symbolic links to folders, and the
    // is_symlink check also drops links to files, so a link a test plants is not counted as
    // content; a missing root throws.
    for (const auto& item : fs::recursive_directory_iterator(root))
        if (item.is_regular_file() && !item.is_symlink())
            result[fs::relative(item.path(), root).generic_string()] = fingerprint(item.path());
    return result;
}

// Only the direct children, hidden names included, so an empty result also proves that no
// ".showpack-" staging folder is left.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& item : fs::directory_iterator(folder)) names.insert(item.path().filename().string());
    return names;
}

// Counts the entries of /proc/self/fd; the iterator's own descriptor is counted on every call, so
// two counts compare equal only if the code in between leaked none.
std::size_t openDescriptors() {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

using test::messageOf;

// Builds the English system-error message, e.g. ("write", "drums.wav", ENOSPC) gives: Could not
// write "drums.wav": No space left on device.
std::string platformText(const std::string& operation, const std::string& name, int error) {
    return "Could not " + operation + " \"" + name + "\": " + std::strerror(error) + ".";
}

// A show with one song (drums and bass, 1 s at 48 kHz) and an empty folder for packages.
struct Export : ::testing::Test {
    // Declared first, so the language is set before the show and the folder exist and is restored
    // only after both are destroyed.
    test::ScopedLanguage language{"zh"};
    ShowFixture show;
    TempDir out;

    void SetUp() override { show.addDefaultStems("songs/a"); }

    // Never created by the fixture; each test expects the export itself to make it, or to leave it
    // absent.
    fs::path package() const { return out / "pkg"; }

    // Adds song b (revision w1 in songs/b, stems with other content) and setlist entries.
    void addSongB() {
        // Only adds the song; it takes no part in an export until setlist() names it.
        show.worksheet["songs"].push_back(
            {{"id", "b"}, {"title", "Song B"}, {"revisions", {test::defaultRevision("w1", "songs/b")}}});
        // 24000 frames at 48 kHz is 0.5 s, the length the timing checks below rely on; song b has
        // no drums stem.
        show.addStem("songs/b", "bass.wav", test::pcmFormat(1, 48000, 16), 24000, std::nullopt, 7);
        show.worksheet["songs"][1]["revisions"][0]["lengthFrames"] = 24000;
    }
    // Replaces the whole setlist; song "a" always takes revision v1 and any other song w1.
    void setlist(const std::vector<std::pair<std::string, std::string>>& entries) {
        json list = json::array();
        // Each entry starts 1000 timecode frames after the previous one, so entries e1, e2 and e3
        // get 0, 1000 and 2000.
        std::int64_t timecode = 0;
        for (const auto& [id, song] : entries) {
            list.push_back({{"id", id},
                            {"song", song},
                            {"revision", song == "a" ? "v1" : "w1"},
                            {"overlapFrames", 0},
                            {"timecodeStartFrame", timecode}});
            timecode += 1000;
        }
        show.worksheet["setlist"] = list;
    }

    // Tempo from songs/a/tempo.mid instead of worksheet events.
    void useMIDIFile() {
        // With the worksheet tempo erased, the tempo can only come from the MIDI file, which also
        // makes tempo.mid part of the sources the export checks again.
        show.revision().erase("tempo");
        show.revision()["midiFile"] = "tempo.mid";
        test::SMFBuilder(1, 960)
            .track(test::SMFTrack().tempo(0, 500000).meter(0, 4, 2).endOfTrack(3840))
            .write(show.path("songs/a/tempo.mid"));
    }

    // Nothing of a failed export is left: no staging folder, no package; sources as they were.
    void expectNothingLeft(const std::map<std::string, std::string>& sources) {
        // The streamed name is evaluated only when the expectation fails, so begin() is
        // dereferenced only on a non-empty set.
        EXPECT_TRUE(namesIn(out.path()).empty()) << *namesIn(out.path()).begin();
        EXPECT_EQ(digests(show.root()), sources);
        // Also proves that the export put nothing beside the worksheet, such as a staging folder
        // inside the source folder.
        EXPECT_EQ(namesIn(show.root()), (std::set<std::string>{"show.json", "songs"}));
    }
};

// Reads four bytes little-endian; e.g. bytes 00 77 01 00 give 0x00017700 = 96000. at() throws if
// the file is shorter than offset + 4.
std::uint32_t le32(const std::string& bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(bytes.at(offset + i));
    return value;
}

TEST_F(Export, PackageHoldsEveryFileOfTheManifestWithItsDigest) {
    show.revision()["cues"] = {{{"tick", 960}, {"name", "Chorus"}}};
    const auto loaded = show.load();
    const auto sources = digests(show.root());
    // Taken before the export, so a descriptor left open by it shows up as a difference at the end
    // of the test.
    const auto descriptors = openDescriptors();

    const auto exported = Velmora::exportShow(loaded, package());

    EXPECT_EQ(namesIn(out.path()), (std::set<std::string>{"pkg"}));
    const std::set<std::string> keys{"Songs/e1/bass.wav",   "Songs/e1/click.wav", "Songs/e1/drums.wav",
                                     "Songs/e1/tempo.json", "Songs/e1/tempo.mid", "cues.csv",
                                     "patch.csv",           "setlist.csv"};
    std::set<std::string> mediaKeys;
    for (const auto& [key, digest] : exported.media) mediaKeys.insert(key);
    EXPECT_EQ(mediaKeys, keys);
    // The digests were computed while writing; the files on disk must have exactly them.
    auto files = digests(package());
    // The manifest is the one file whose digest cannot be in media, so it must exist and is then
    // removed before the comparison.
    ASSERT_EQ(files.count("show.json"), 1u);
    files.erase("show.json");
    EXPECT_EQ(files, exported.media);
    EXPECT_EQ(exported.setlist.size(), 1u);
    EXPECT_EQ(exported.title, "Test Show");

    // Every audio file has the song's length.
    for (const auto* name : {"bass.wav", "click.wav", "drums.wav"}) {
        const auto bytes = readFile(package() / "Songs" / "e1" / name);
        // Assumes the canonical 44-byte WAV header: block align at byte 32 and the data size at
        // byte 40. The 2-channel 24-bit drums give 6 × 48000 = 288000.
        const auto blockAlign = static_cast<std::uint8_t>(bytes.at(32));
        EXPECT_EQ(le32(bytes, 40), 48000u * blockAlign) << name;
    }
    // tempo.json must hold exactly the tempo the loaded show scans for its first setlist entry.
    EXPECT_EQ(json::parse(readFile(package() / "Songs" / "e1" / "tempo.json")),
              json(*loaded.scan(loaded.project.setlist[0]).tempo))
        << "tempo.json";
    const auto cues = readFile(package() / "cues.csv");
    // Tick 960 lands at frame 24000, i.e. 0.5 s into the song and the show; at 25 fps that is 12.5
    // timecode frames, written as 12 and 00:00:00:12.
    EXPECT_THAT(
        cues,
        HasSubstr(
            "\"e1\",\"Song A\",\"v1\",\"Chorus\",\"960\",\"24000\",\"24000\",\"12\",\"00:00:00:12\"\r\n"));

    EXPECT_EQ(digests(show.root()), sources);
    EXPECT_EQ(openDescriptors(), descriptors);
}

TEST_F(Export, ManifestIsTheReturnedShowWithSortedKeysAndPlainSlashes) {
    const auto exported = Velmora::exportShow(show.load(), package());
    const auto text = readFile(package() / "show.json");
    // The file must be byte for byte the oravi::json text of the returned show, which is what
    // fixes its key order, the missing final newline and the unescaped slashes.
    EXPECT_EQ(text, oravi::json(json(exported)));
    EXPECT_NE(text.back(), '\n');
    EXPECT_EQ(text.find("\\/"), std::string::npos);
    EXPECT_THAT(text, HasSubstr("\"Songs/e1/bass.wav\""));
    EXPECT_THAT(text, HasSubstr("\"folder\": \"Songs/e1\""));

    const auto manifest = json::parse(text);
    const auto keysOf = [](const json& object) {
        std::vector<std::string> keys;
        for (const auto& item : object.items()) keys.push_back(item.key());
        return keys;
    };
    // Parsed nlohmann objects iterate their keys sorted, so these lists check the exact set of
    // keys; the order in the text is covered by the comparison above.
    EXPECT_EQ(keysOf(manifest), (std::vector<std::string>{"media", "patch", "sampleRate", "schema", "setlist",
                                                          "timecodeFPS", "title"}));
    // Eight entries, the same files listed in the previous test.
    EXPECT_EQ(manifest["media"].size(), 8u);
    EXPECT_FALSE(manifest["media"].contains("show.json"));
    EXPECT_EQ(manifest["schema"], 1);
    EXPECT_EQ(manifest["sampleRate"], 48000);
    EXPECT_EQ(manifest["timecodeFPS"], 25);
    const auto& song = manifest["setlist"].at(0);
    EXPECT_EQ(keysOf(song), (std::vector<std::string>{"endFrame", "entry", "folder", "index", "revisionTitle",
                                                      "startFrame", "stems", "tempoSource", "title"}));
    EXPECT_EQ(keysOf(song["entry"]),
              (std::vector<std::string>{"id", "overlapFrames", "revision", "song", "timecodeStartFrame"}));
    EXPECT_EQ(song["stems"].size(), 2u);
    // The stems in the manifest keep no source path and no offsets into the source files.
    for (const auto& stem : song["stems"]) {
        EXPECT_FALSE(stem.contains("source"));
        EXPECT_FALSE(stem.contains("dataOffset"));
        EXPECT_FALSE(stem.contains("payloadBytes"));
    }
    EXPECT_EQ(keysOf(manifest["patch"].at(0)), (std::vector<std::string>{"destination", "ports", "role"}));
    std::vector<std::string> roles;
    for (const auto& row : manifest["patch"]) roles.push_back(row["role"]);
    // Without a patch in the worksheet, the rows come out in the order drums, bass, click.
    EXPECT_EQ(roles, (std::vector<std::string>{"drums", "bass", "click"}));
}

TEST_F(Export, PatchInManifestAndTableFollowsPortOrder) {
    // Given out of port order: click 9, drums 1 and 2, ltc 10, bass 3.
    show.worksheet["patch"] = {{{"role", "click"}, {"destination", "IEM"}, {"ports", {9}}},
                               {{"role", "drums"}, {"destination", "FOH"}, {"ports", {1, 2}}},
                               {{"role", "ltc"}, {"destination", "CONTROL"}, {"ports", {10}}},
                               {{"role", "bass"}, {"destination", "FOH"}, {"ports", {3}}}};
    const auto exported = Velmora::exportShow(show.load(), package());
    std::vector<std::string> roles;
    for (const auto& row : exported.patch) roles.push_back(row.role);
    // Rows are sorted by port, so ltc at port 10 comes after click at port 9.
    EXPECT_EQ(roles, (std::vector<std::string>{"drums", "bass", "click", "ltc"}));
    // Each field is quoted, rows end in CRLF, several ports are joined with "/", and the last
    // column tells where the audio comes from.
    EXPECT_EQ(readFile(package() / "patch.csv"),
              "\"role\",\"destination\",\"ports\",\"source\"\r\n"
              "\"drums\",\"FOH\",\"1/2\",\"stem by role\"\r\n"
              "\"bass\",\"FOH\",\"3\",\"stem by role\"\r\n"
              "\"click\",\"IEM\",\"9\",\"generated click.wav\"\r\n"
              "\"ltc\",\"CONTROL\",\"10\",\"reference only\"\r\n");
}

TEST_F(Export, RevisionUsedAgainIsHardLinkedNotWrittenTwice) {
    addSongB();
    setlist({{"e1", "a"}, {"e2", "b"}, {"e3", "a"}});
    show.revision()["cues"] = {{{"tick", 0}, {"name", "Top"}}};
    const auto exported = Velmora::exportShow(show.load(), package());

    ASSERT_EQ(exported.setlist.size(), 3u);
    // Each file of e3 must be the same inode as in e1 with exactly two names, so it was linked
    // only within the package and not to a source file.
    for (const auto* name : {"bass.wav", "drums.wav", "click.wav", "tempo.mid", "tempo.json"}) {
        struct stat first {
        }, again{}, other{};
        ASSERT_EQ(::stat((package() / "Songs/e1" / name).c_str(), &first), 0) << name;
        ASSERT_EQ(::stat((package() / "Songs/e3" / name).c_str(), &again), 0) << name;
        EXPECT_EQ(first.st_ino, again.st_ino) << name;
        EXPECT_EQ(first.st_nlink, 2u) << name;
        EXPECT_EQ(exported.media.at(std::string("Songs/e1/") + name),
                  exported.media.at(std::string("Songs/e3/") + name));
        // Files that song b does have must be its own, not links to song a's.
        if (::stat((package() / "Songs/e2" / name).c_str(), &other) == 0) {
            EXPECT_NE(other.st_ino, first.st_ino) << name;
        }
    }
    // Song b has no drums stem, so its folder holds no drums.wav.
    EXPECT_FALSE(fs::exists(package() / "Songs/e2/drums.wav"));
    // 5 + 4 + 5 song files and three tables; the manifest is not listed.
    EXPECT_EQ(exported.media.size(), 17u);
    auto files = digests(package());
    files.erase("show.json");
    EXPECT_EQ(files, exported.media);
    // The song is 1 s, song b 0.5 s: e3 starts at 72000 and its cue row says so.
    EXPECT_EQ(exported.setlist[2].startFrame, 72000);
    const auto cues = readFile(package() / "cues.csv");
    // find returns npos for a missing row, which would let this comparison pass, so the e3 row is
    // also required to exist below.
    EXPECT_LT(cues.find("\"e1\",\"Song A\",\"v1\",\"Top\",\"0\",\"0\",\"0\",\"0\""),
              cues.find("\"e3\",\"Song A\",\"v1\",\"Top\",\"0\",\"0\",\"72000\",\"2000\",\"00:01:20:00\""));
    // Entry e3 has timecode start 2000 from setlist(); 2000 frames at 25 fps is 80 s, shown as
    // 00:01:20:00.
    EXPECT_THAT(
        cues,
        HasSubstr("\"e3\",\"Song A\",\"v1\",\"Top\",\"0\",\"0\",\"72000\",\"2000\",\"00:01:20:00\"\r\n"));
}

// Builds the target from the worksheet folder and from a separate folder that holds "link", a
// symbolic link to the worksheet folder.
struct InsideCase {
    const char* name;
    std::function<fs::path(const fs::path& worksheetFolder, const fs::path& elsewhere)> destination;
};

class ExportInsideWorksheetFolder : public Export, public ::testing::WithParamInterface<InsideCase> {};

// The target must be recognised as inside the worksheet folder after symbolic links, "..", a
// trailing slash and parents that do not exist yet are resolved, and be refused before anything is
// written.
TEST_P(ExportInsideWorksheetFolder, IsRefusedBeforeAnythingIsCreated) {
    TempDir elsewhere;
    fs::create_symlink(show.root(), elsewhere / "link");
    const auto loaded = show.load();
    const auto sources = digests(show.root());
    EXPECT_EQ(messageOf([&] {
                  Velmora::exportShow(loaded, GetParam().destination(show.root(), elsewhere.path()));
              }),
              "請把演出包匯出到來源工作單資料夾以外的位置。");
    expectNothingLeft(sources);
    // Guards the "Below" case: nothing may appear under songs either.
    EXPECT_EQ(namesIn(show.path("songs")), (std::set<std::string>{"a"}));
}

INSTANTIATE_TEST_SUITE_P(
    Destinations, ExportInsideWorksheetFolder,
    ::testing::Values(
        InsideCase{"InTheFolder", [](const fs::path& w, const fs::path&) { return w / "pkg"; }},
        InsideCase{"TrailingSlash", [](const fs::path& w, const fs::path&) { return w / "pkg/"; }},
        InsideCase{"Below", [](const fs::path& w, const fs::path&) { return w / "songs" / "pkg"; }},
        InsideCase{"BelowAFolderThatDoesNotExist",
                   [](const fs::path& w, const fs::path&) { return w / "new" / "deeper" / "pkg"; }},
        InsideCase{"ThroughDotDot",
                   [](const fs::path& w, const fs::path&) { return w / "songs" / ".." / "pkg"; }},
        InsideCase{"ThroughASymbolicLink",
                   [](const fs::path&, const fs::path& e) { return e / "link" / "pkg"; }},
        InsideCase{"BelowASymbolicLink",
                   [](const fs::path&, const fs::path& e) { return e / "link" / "songs" / "pkg"; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Export, SiblingFolderWhoseNameExtendsTheWorksheetFoldersIsAccepted) {
    // Its name starts with the worksheet folder's full path; the export must compare whole path
    // components and accept it.
    const fs::path sibling = show.root().string() + "-x";
    fs::create_directory(sibling);
    // The sibling lies outside every TempDir, so this removes it at the end of the scope, also
    // when an assertion returns early.
    struct Remove {
        fs::path path;
        ~Remove() { fs::remove_all(path); }
    } remove{sibling};
    const auto exported = Velmora::exportShow(show.load(), sibling / "pkg");
    EXPECT_EQ(exported.media.size(), 8u);
    EXPECT_EQ(namesIn(sibling), (std::set<std::string>{"pkg"}));
}

TEST_F(Export, ExistingTargetIsRefusedAndLeftAlone) {
    const auto loaded = show.load();
    const auto sources = digests(show.root());
    // A file, a folder with content, an empty folder and a dangling symbolic link; each must be
    // refused with the same message.
    const std::vector<std::function<void(const fs::path&)>> occupants{
        [](const fs::path& p) { test::writeFile(p, "a file"); },
        [](const fs::path& p) { test::writeFile(p / "inside.txt", "a folder"); },
        [](const fs::path& p) { fs::create_directory(p); },
        [](const fs::path& p) { fs::create_symlink("nowhere", p); }};
    for (std::size_t i = 0; i < occupants.size(); ++i) {
        SCOPED_TRACE(i);
        occupants[i](package());
        // Only a folder has contents to snapshot; the dangling link is not a directory and gets an
        // empty map.
        const auto before =
            fs::is_directory(package()) ? digests(package()) : std::map<std::string, std::string>{};
        EXPECT_EQ(messageOf([&] { Velmora::exportShow(loaded, package()); }),
                  "已存在同名演出包，請用新名稱。");
        EXPECT_EQ(namesIn(out.path()), (std::set<std::string>{"pkg"}));
        if (fs::is_directory(package())) {
            EXPECT_EQ(digests(package()), before);
        } else if (fs::is_regular_file(package())) {
            EXPECT_EQ(readFile(package()), "a file");
        }
        // Removes the link itself, not its target, so the next occupant starts from an empty
        // folder.
        fs::remove_all(package());
    }
    EXPECT_EQ(digests(show.root()), sources);
}

TEST_F(Export, MIDIFileChangedOrRemovedAfterLoadingStopsTheExportBeforeAnythingIsCreated) {
    useMIDIFile();
    const auto message =
        "Song A的「tempo.mid」載入後已變更或無法讀取。請先另存尚未儲存的調整，再重新載入工作單。";
    // A different tempo value, a different resolution, a truncated file, a removed file, and the
    // file moved behind a symbolic link of the same name.
    const std::vector<std::function<void()>> changes{
        [&] {
            test::SMFBuilder(1, 960)
                .track(test::SMFTrack().tempo(0, 500001).meter(0, 4, 2).endOfTrack(3840))
                .write(show.path("songs/a/tempo.mid"));
        },
        [&] {
            test::SMFBuilder(1, 480)
                .track(test::SMFTrack().tempo(0, 500000).meter(0, 4, 2).endOfTrack(1920))
                .write(show.path("songs/a/tempo.mid"));
        },
        [&] { test::writeFile(show.path("songs/a/tempo.mid"), "MThd"); },
        [&] { fs::remove(show.path("songs/a/tempo.mid")); },
        [&] {
            fs::rename(show.path("songs/a/tempo.mid"), show.path("songs/a/real.mid"));
            fs::create_symlink("real.mid", show.path("songs/a/tempo.mid"));
        }};
    for (std::size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(i);
        useMIDIFile();
        // Undoes the last case's move; removing a file that does not exist is not an error.
        fs::remove(show.path("songs/a/real.mid"));
        const auto loaded = show.load();
        // The loaded show must be clean, so the refusal can only come from the change made after
        // loading.
        ASSERT_TRUE(loaded.scan(loaded.project.setlist[0]).problems.empty());
        changes[i]();
        const auto sources = digests(show.root());
        int folders = 0;
        auto calls = WriteCalls::system();
        // Counts every folder creation; zero proves the check runs before even the staging folder
        // is made.
        calls.mkdir = [&](const char* path, mode_t mode) { return ++folders, ::mkdir(path, mode); };
        ScopedWriteCalls scoped(calls);
        EXPECT_EQ(messageOf([&] { Velmora::exportShow(loaded, package()); }), message);
        EXPECT_EQ(folders, 0);
        expectNothingLeft(sources);
    }
}

// Format, a note and the track length differ while the tempo and meter stay the same, so the
// export compares the tempo map and not the bytes.
TEST_F(Export, MIDIFileWithOtherBytesButTheSameTempoMapPasses) {
    useMIDIFile();
    const auto loaded = show.load();
    test::SMFBuilder(0, 960)
        .track(test::SMFTrack().tempo(0, 500000).meter(0, 4, 2).note(0, 60, 100).endOfTrack(7680))
        .write(show.path("songs/a/tempo.mid"));
    EXPECT_EQ(Velmora::exportShow(loaded, package()).media.size(), 8u);
}

TEST_F(Export, MIDIFileChangedWhileWritingIsCaughtBeforeTheRename) {
    useMIDIFile();
    const auto loaded = show.load();
    auto calls = WriteCalls::system();
    calls.open = [&](const char* path, int flags, mode_t mode) {
        // The source MIDI file disappears the moment the manifest is opened, late in the export,
        // and the export must still notice before the package is renamed into place.
        if (fs::path(path).filename() == "show.json") fs::remove(show.path("songs/a/tempo.mid"));
        return ::open(path, flags, mode);
    };
    ScopedWriteCalls scoped(calls);
    auto sources = digests(show.root());
    // The file is gone only during the export, so the expected sources are taken without it.
    sources.erase("songs/a/tempo.mid");
    EXPECT_EQ(messageOf([&] { Velmora::exportShow(loaded, package()); }),
              "Song A的「tempo.mid」載入後已變更或無法讀取。請先另存尚未儲存的調整，再重新載入工作單。");
    expectNothingLeft(sources);
}

TEST_F(Export, StemChangedOrShortenedAfterLoadingEndsTheExportWithNothingLeft) {
    const auto original = readFile(show.path("songs/a/bass.wav"));
    // One byte in the middle changes while the size stays the same; the second content instead
    // drops the last two bytes. Both must be reported as changed.
    const auto flipped =
        original.substr(0, 100) + static_cast<char>(original[100] ^ 0x40) + original.substr(101);
    for (const auto& content : {flipped, original.substr(0, original.size() - 2)}) {
        test::writeFile(show.path("songs/a/bass.wav"), original);
        const auto loaded = show.load();
        test::writeFile(show.path("songs/a/bass.wav"), content);
        const auto sources = digests(show.root());
        EXPECT_EQ(messageOf([&] { Velmora::exportShow(loaded, package()); }),
                  "bass.wav已變更。請先另存尚未儲存的調整，再重新載入工作單。");
        expectNothingLeft(sources);
    }
}

// Both songs are changed after loading, and the message must name the song that comes first in the
// setlist.
TEST_F(Export, FirstFailureInSetlistOrderIsReportedThoughRevisionsAreWrittenSideBySide) {
    addSongB();
    for (const auto& [order, expected] :
         std::vector<std::pair<std::vector<std::pair<std::string, std::string>>, std::string>>{
             {{{"e1", "a"}, {"e2", "b"}}, "drums.wav已變更。請先另存尚未儲存的調整，再重新載入工作單。"},
             {{{"e1", "b"}, {"e2", "a"}}, "bass.wav已變更。請先另存尚未儲存的調整，再重新載入工作單。"}}) {
        setlist(order);
        const auto drums = readFile(show.path("songs/a/drums.wav"));
        const auto bass = readFile(show.path("songs/b/bass.wav"));
        const auto loaded = show.load();
        test::writeFile(show.path("songs/a/drums.wav"), drums + "x");
        test::writeFile(show.path("songs/b/bass.wav"), bass + "x");
        const auto sources = digests(show.root());
        // Five runs, because revisions may be written concurrently and the reported failure must
        // not depend on which one finishes first.
        for (int run = 0; run < 5; ++run) {
            EXPECT_EQ(messageOf([&] { Velmora::exportShow(loaded, package()); }), expected);
            expectNothingLeft(sources);
        }
        // Restores the sources, so the next order starts from a clean load.
        test::writeFile(show.path("songs/a/drums.wav"), drums);
        test::writeFile(show.path("songs/b/bass.wav"), bass);
    }
}

TEST_F(Export, TargetAppearingJustBeforeTheRenameIsLeftUntouched) {
    const auto loaded = show.load();
    const auto sources = digests(show.root());
    auto calls = WriteCalls::system();
    // Another program's package appears at the target just before the real rename, which must then
    // refuse to replace it.
    calls.renameNoReplace = [real = calls.renameNoReplace](const char* from, const char* to) {
        test::writeFile(fs::path(to) / "theirs.txt", "another program's package");
        return real(from, to);
    };
    ScopedWriteCalls scoped(calls);
    EXPECT_EQ(messageOf([&] { Velmora::exportShow(loaded, package()); }), "已有同名演出包，原有檔案保留。");
    // The staging folder is gone and only the other package remains, with its file unchanged.
    EXPECT_EQ(namesIn(out.path()), (std::set<std::string>{"pkg"}));
    EXPECT_EQ(namesIn(package()), (std::set<std::string>{"theirs.txt"}));
    EXPECT_EQ(readFile(package() / "theirs.txt"), "another program's package");
    EXPECT_EQ(digests(show.root()), sources);
}

// System calls that fail on a chosen file; every other call is the real one.
struct FaultyCalls {
    // Guards names, since the hooks may be called from several threads at once.
    std::mutex lock;
    std::map<int, std::string> names;  // open descriptors → file name
    // Each names the file whose call fails (failFolder is a name prefix); an empty name disables
    // that fault.
    std::string failOpen, failWrite, failExtend, failClose, failFolder, failLink;
    bool writeNothing = false;  // the failing write returns 0 instead of -1
    // The errno for every fault except the rename.
    int error = EIO;
    // Nonzero makes every rename fail with this errno before the real call is made.
    int renameError = 0;

    // An unknown descriptor gives "", which never matches, because every check except open first
    // tests that its name is non-empty.
    std::string nameOf(int descriptor) {
        std::lock_guard guard(lock);
        const auto found = names.find(descriptor);
        return found == names.end() ? "" : found->second;
    }

    // The hooks capture this, so the FaultyCalls object must outlive every ScopedWriteCalls that
    // uses them.
    WriteCalls calls() {
        auto real = WriteCalls::system();
        auto calls = real;
        // Fails the way a system call does: errno is set and -1 returned.
        const auto failing = [this](int failure) { return errno = failure, -1; };
        calls.open = [=, this](const char* path, int flags, mode_t mode) {
            const auto name = fs::path(path).filename().string();
            // Fails before the real open, so no descriptor is made and none can leak.
            if (name == failOpen) return failing(error);
            const int descriptor = real.open(path, flags, mode);
            std::lock_guard guard(lock);
            if (descriptor >= 0) names[descriptor] = name;
            return descriptor;
        };
        calls.pwrite = [=, this](int descriptor, const void* bytes, size_t size, off_t offset) -> ssize_t {
            if (!failWrite.empty() && nameOf(descriptor) == failWrite)
                return writeNothing ? 0 : failing(error);
            return real.pwrite(descriptor, bytes, size, offset);
        };
        calls.ftruncate = [=, this](int descriptor, off_t size) {
            if (!failExtend.empty() && nameOf(descriptor) == failExtend) return failing(error);
            return real.ftruncate(descriptor, size);
        };
        calls.close = [=, this](int descriptor) {
            const auto name = nameOf(descriptor);
            {
                std::lock_guard guard(lock);
                names.erase(descriptor);
            }
            // The descriptor is really closed before the failure is reported, so the descriptor
            // count still matches afterwards.
            const int result = real.close(descriptor);
            if (!failClose.empty() && name == failClose) return failing(error);
            return result;
        };
        calls.mkdir = [=, this](const char* path, mode_t mode) {
            // A prefix, because the staging folder's name has a random part after ".showpack-".
            if (!failFolder.empty() && fs::path(path).filename().string().starts_with(failFolder))
                return failing(error);
            return real.mkdir(path, mode);
        };
        calls.link = [=, this](const char* existing, const char* created) {
            // Matched on the name of the link being created, not of the existing file.
            if (fs::path(created).filename() == failLink) return failing(error);
            return real.link(existing, created);
        };
        calls.renameNoReplace = [=, this](const char* from, const char* to) {
            if (renameError != 0) return failing(renameError);
            return real.renameNoReplace(from, to);
        };
        return calls;
    }
};

struct FaultCase {
    const char* name;
    std::function<void(FaultyCalls&)> arrange;
    ::testing::Matcher<std::string> message;
};

class ExportFault : public Export, public ::testing::WithParamInterface<FaultCase> {};

// Entry e3 reuses e1's revision, so the linking and linked-folder faults have a file to hit.
TEST_P(ExportFault, EndsWithItsMessageAndLeavesNothingBehind) {
    addSongB();
    setlist({{"e1", "a"}, {"e2", "b"}, {"e3", "a"}});
    const auto loaded = show.load();
    const auto sources = digests(show.root());
    const auto descriptors = openDescriptors();
    FaultyCalls faulty;
    GetParam().arrange(faulty);
    {
        ScopedWriteCalls scoped(faulty.calls());
        EXPECT_THAT(messageOf([&] { Velmora::exportShow(loaded, package()); }), GetParam().message);
    }
    expectNothingLeft(sources);
    EXPECT_EQ(openDescriptors(), descriptors);
}

// Each case names the failing file and errno and matches the message text; e.g.
// DiskFullWritingAStem expects: Could not write "drums.wav": No space left on device.
INSTANTIATE_TEST_SUITE_P(
    Faults, ExportFault,
    ::testing::Values(
        FaultCase{"DiskFullWritingAStem", [](FaultyCalls& f) { f.failWrite = "drums.wav", f.error = ENOSPC; },
                  platformText("write", "drums.wav", ENOSPC)},
        FaultCase{"WriteThatWritesNothing",
                  [](FaultyCalls& f) { f.failWrite = "tempo.mid", f.writeNothing = true; },
                  platformText("write", "tempo.mid", ENOSPC)},
        FaultCase{"WriteOfATable", [](FaultyCalls& f) { f.failWrite = "setlist.csv", f.error = EIO; },
                  platformText("write", "setlist.csv", EIO)},
        FaultCase{"WriteOfTheManifest", [](FaultyCalls& f) { f.failWrite = "show.json", f.error = EDQUOT; },
                  platformText("write", "show.json", EDQUOT)},
        FaultCase{"ExtendingTheClick", [](FaultyCalls& f) { f.failExtend = "click.wav", f.error = EFBIG; },
                  platformText("extend", "click.wav", EFBIG)},
        FaultCase{"CreatingATable", [](FaultyCalls& f) { f.failOpen = "cues.csv", f.error = EACCES; },
                  platformText("create", "cues.csv", EACCES)},
        FaultCase{"ClosingAStem", [](FaultyCalls& f) { f.failClose = "bass.wav", f.error = EIO; },
                  platformText("close", "bass.wav", EIO)},
        FaultCase{"ClosingTheManifest", [](FaultyCalls& f) { f.failClose = "show.json", f.error = ENOSPC; },
                  platformText("close", "show.json", ENOSPC)},
        FaultCase{"CreatingASongFolder", [](FaultyCalls& f) { f.failFolder = "e2", f.error = ENOSPC; },
                  platformText("create the folder", "e2", ENOSPC)},
        FaultCase{"CreatingTheSongsFolder", [](FaultyCalls& f) { f.failFolder = "Songs", f.error = EACCES; },
                  platformText("create the folder", "Songs", EACCES)},
        FaultCase{"CreatingTheStagingFolder",
                  [](FaultyCalls& f) { f.failFolder = ".showpack-", f.error = EACCES; },
                  ::testing::AllOf(StartsWith("Could not create the folder \".showpack-"),
                                   ::testing::EndsWith(std::string("\": ") + std::strerror(EACCES) + "."))},
        FaultCase{"CreatingTheFolderOfALinkedSong",
                  [](FaultyCalls& f) { f.failFolder = "e3", f.error = ENOSPC; },
                  platformText("create the folder", "e3", ENOSPC)},
        FaultCase{"LinkingARevisionUsedAgain",
                  [](FaultyCalls& f) { f.failLink = "tempo.json", f.error = EMLINK; },
                  platformText("link", "tempo.json", EMLINK)},
        FaultCase{"RenameRefusedByTheSystem", [](FaultyCalls& f) { f.renameError = EINVAL; },
                  std::string("演出包無法完成搬移（系統錯誤22）。")},
        FaultCase{"RenameAcrossVolumes", [](FaultyCalls& f) { f.renameError = EXDEV; },
                  std::string("演出包無法完成搬移（系統錯誤18）。")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Export, InterruptedAndShortWritesAreResumed) {
    addSongB();
    setlist({{"e1", "a"}, {"e2", "b"}});
    const auto loaded = show.load();
    // A plain export to compare against; its digests and manifest are the expected result.
    const auto expected = Velmora::exportShow(loaded, out / "plain");

    // Atomic because the hook may be called from several threads.
    std::atomic<int> calls{0};
    auto stuttering = WriteCalls::system();
    stuttering.pwrite = [&](int descriptor, const void* bytes, size_t size, off_t offset) -> ssize_t {
        // Every third call is interrupted and every other call writes at most 4099 bytes, so the
        // writer must retry and continue from where each write stopped.
        if (++calls % 3 == 0) return errno = EINTR, -1;
        return ::pwrite(descriptor, bytes, std::min<size_t>(size, 4099), offset);
    };
    ScopedWriteCalls scoped(stuttering);
    const auto exported = Velmora::exportShow(loaded, package());
    EXPECT_EQ(exported.media, expected.media);
    auto files = digests(package());
    files.erase("show.json");
    EXPECT_EQ(files, exported.media);
    // The manifest must come out identical, so nothing of the stutter reaches the package.
    EXPECT_EQ(readFile(package() / "show.json"), readFile(out / "plain" / "show.json"));
}

TEST_F(Export, MissingParentFolderIsThePlatformsError) {
    const auto loaded = show.load();
    // The staging folder is made inside the missing parent and fails with the system's error; no
    // parent folders are created.
    EXPECT_THAT(messageOf([&] { Velmora::exportShow(loaded, out / "missing" / "pkg"); }),
                StartsWith("Could not create the folder \".showpack-"));
    EXPECT_FALSE(fs::exists(out / "missing"));
}

}  // namespace
}  // namespace oravi
