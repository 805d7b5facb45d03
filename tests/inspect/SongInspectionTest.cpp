/*
 * Tests Velmora::inspect, which reads one revision's song folder and returns a RevisionScan
 * holding stems, problems, notes, a tempo map with its label, and the song length. The fixture
 * writes 16-bit 48 kHz WAV files into a temporary "song" folder. Their samples are computed from a
 * seed, so equal arguments give identical bytes and different seeds give different content. Each
 * file is inspected against a fixed five-role patch. The tests cover, in turn, the folder listing
 * and its failures, findings across stems and their order, the song length rules, the tempo
 * source, and the tempo, cue and click checks. They run in zh unless they compare both languages.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "base/Messages.h"
#include "inspect/SongInspection.h"
#include "support/Environment.h"
#include "support/SMFBuilder.h"
#include "support/TempDir.h"
#include "support/WAVBuilder.h"

namespace oravi {
namespace {

namespace fs = std::filesystem;
using Destination = ShowProject::Destination;
using test::pcmFormat;
using test::writeFile;

// Expected problem and note texts shared by several tests. Where a test compares both languages,
// the en text sits next to its zh counterpart.
const std::string countZh = "歌曲資料夾須包含1至256個WAV/BWF。";
const std::string countEn = "The song folder must hold 1 to 256 WAV/BWF files.";
const std::string folderZh = "歌曲資料夾無法讀取。";
const std::string folderEn = "The song folder cannot be read.";
const std::string tempoSourceZh = "請只指定一種tempo來源，SMF或工作單事件。";
const std::string tempoSourceEn = "Give one tempo source only: an SMF or worksheet events.";
// The length, event and click texts are only needed in zh, the fixture's default language.
const std::string lengthProblem = "輸出長度須涵蓋每個stem與尾音，上限60分鐘。";
const std::string eventsProblem = "速度或拍號事件落在音訊範圍外。";
const std::string clickProblem = "單曲click事件超過50,000，請檢查拍號或速度。";
const std::string differentLengths = "stem原始長度不同。匯出只補靜音，完整保留各軌音訊。";
const std::string unknownRole = "未辨識輸出角色。請在工作單指定角色。";
const std::string unconfirmed = "起點未確認。請指定sample偏移、有效的BWF起點或共同bounce起點。";

// Drums, bass, keys and lead go to foh channels and click to iem. In these tests a stem named
// exactly after a role, such as bass.wav, gets that role without any worksheet entry.
ShowProject project() {
    ShowProject show;
    show.title = "Show";
    show.sampleRate = 48000;
    show.patch = {{"drums", Destination::foh, {1, 2}},
                  {"bass", Destination::foh, {3}},
                  {"keys", Destination::foh, {4}},
                  {"lead", Destination::foh, {5}},
                  {"click", Destination::iem, {9}}};
    return show;
}

// 120 quarter notes a minute in 4/4 at 960 PPQ: one tick is exactly 25 frames at 48 kHz.
TempoMap plainTempo() { return {960, {{0, 500000}}, {{0, 4, 4}}}; }

// commonStart makes each stem's start confirmed. 48000 requested frames is one second at 48 kHz,
// the same as a default stem. The tempo comes from worksheet events, so there is exactly one tempo
// source.
ShowProject::Revision revision() {
    ShowProject::Revision r;
    r.id = "v1";
    r.title = "One";
    r.folder = "song";
    r.commonStart = true;
    r.lengthFrames = 48000;
    r.tempo = plainTempo();
    return r;
}

class SongInspection : public ::testing::Test {
protected:
    // Every SongInspection test starts in zh. The parameterized ones that also check en open their
    // own scope.
    test::ScopedLanguage language{"zh"};
    test::TempDir dir;
    fs::path folder = dir / "song";

    // Runs before each test, so a test that writes no stems inspects an existing, empty folder.
    void SetUp() override { fs::create_directories(folder); }

    void stem(const std::string& name, std::uint16_t channels = 1, std::uint64_t frames = 48000,
              int seed = 0) {
        writeFile(
            folder / name,
            test::wavFile(pcmFormat(channels, 48000, 16), frames, std::nullopt,
                          [seed](std::uint64_t frame, std::uint16_t channel) {
                              // Each sample is ((frame × 7 + channel + seed × 131) mod 200) / 400,
                              // so values run from 0 to 0.4975. For example, frame 1, channel 0,
                              // seed 0 gives 7 / 400 = 0.0175. A different seed shifts the pattern
                              // and changes the bytes.
                              return ((frame * 7 + channel + static_cast<std::uint64_t>(seed) * 131) % 200) /
                                     400.0;
                          }));
    }

    // Uses the fixture's folder and a fresh project() each time, so a test only needs to set up
    // the revision.
    RevisionScan inspect(const ShowProject::Revision& r) const {
        return Velmora::inspect(r, folder, project());
    }

    // Source names in the order the scan lists its stems.
    static std::vector<std::string> names(const RevisionScan& scan) {
        std::vector<std::string> out;
        for (const auto& stem : scan.stems) out.push_back(stem.sourceName);
        return out;
    }
};

// --- Folder ------------------------------------------------------------------------------------

TEST_F(SongInspection, CleanFolderGivesStemsTempoAndLengthWithoutProblems) {
    stem("bass.wav");
    // A stereo stem with seed 1, so its content differs from bass.wav's.
    stem("drums.wav", 2, 48000, 1);
    const auto scan = inspect(revision());
    EXPECT_EQ(names(scan), (std::vector<std::string>{"bass.wav", "drums.wav"}));
    // The streamed problems.front() is evaluated only when the expectation fails, that is when
    // problems is not empty, so front() never reads an empty vector.
    EXPECT_TRUE(scan.problems.empty()) << scan.problems.front();
    EXPECT_TRUE(scan.notes.empty());
    EXPECT_EQ(scan.songFrames, 48000);
    EXPECT_EQ(scan.tempo, plainTempo());
    // The zh key for worksheet events; ShowLabels::tempoSource renders it in English.
    EXPECT_EQ(scan.tempoLabel, "工作單事件");
    EXPECT_EQ(scan.revision.id, "v1");
}

TEST_F(SongInspection, ListingKeepsTheThreeExtensionsSkipsHiddenFilesAndSortsByCodePoint) {
    // .wav, .wave and .bwf are kept in any letter case. .aif, .txt and a name ending in .bak are
    // not listed, and the hidden .e.wav is skipped.
    for (const auto* name : {"b.WAV", "a.wave", "c.bwf", "d.aif", ".e.wav", "10.wav", "9.wav", "f.wav",
                             "notes.txt", "g.Wav.bak"})
        stem(name);
    // Decomposed é (e + U+0301) sorts as the composed U+00E9, after every ASCII name.
    stem("e\xcc\x81.wav");
    const auto scan = inspect(revision());
    // "10.wav" comes before "9.wav" because names are compared by code point, not as numbers.
    EXPECT_EQ(names(scan), (std::vector<std::string>{"10.wav", "9.wav", "a.wave", "b.WAV", "c.bwf", "f.wav",
                                                     "e\xcc\x81.wav"}));
}

TEST_F(SongInspection, ANameWithTheExtensionIsListedEvenWhenItIsAFolderOrALink) {
    stem("bass.wav");
    // A folder and a symbolic link whose names end in .wav are listed like files. Reading them
    // fails, giving each a read-failure placement, an unknown role and a header problem.
    fs::create_directory(folder / "dir.wav");
    fs::create_symlink(folder / "bass.wav", folder / "link.wav");
    const auto scan = inspect(revision());
    ASSERT_EQ(names(scan), (std::vector<std::string>{"bass.wav", "dir.wav", "link.wav"}));
    EXPECT_EQ(scan.stems[1].placement, "讀取失敗");
    EXPECT_EQ(scan.stems[2].placement, "讀取失敗");
    EXPECT_EQ(scan.problems,
              (std::vector<std::string>{"dir.wav · " + unknownRole, "dir.wav · 無法讀取WAV標頭。",
                                        "link.wav · " + unknownRole, "link.wav · 無法讀取WAV標頭。"}));
    // The two unreadable entries count as zero frames against bass.wav's 48000, which produces the
    // different-lengths note.
    EXPECT_EQ(scan.notes, std::vector<std::string>{differentLengths});
}

struct FolderCase {
    std::string label;
    // make builds whatever should sit at root/"song" for that case; it may also leave it missing.
    std::function<void(const fs::path& root)> make;  // builds "song" under root
    std::string zh;
    std::string en;
};

void PrintTo(const FolderCase& c, std::ostream* out) { *out << c.label; }

class FolderFailure : public ::testing::TestWithParam<FolderCase> {};

TEST_P(FolderFailure, OneProblemNoStemsNoNotesAndTheTempoStillChecked) {
    test::TempDir dir;
    GetParam().make(dir.path());
    auto r = revision();
    for (const auto* language : {"zh", "en"}) {
        test::ScopedLanguage scoped(language);
        // Inspects a separate temporary directory instead of the fixture's folder, so each case
        // controls what "song" is.
        const auto scan = Velmora::inspect(r, dir / "song", project());
        EXPECT_TRUE(scan.stems.empty());
        EXPECT_TRUE(scan.notes.empty());
        EXPECT_EQ(scan.problems,
                  std::vector<std::string>{std::string(language) == "zh" ? GetParam().zh : GetParam().en});
        // The requested 48000 frames still sets the song length when the folder yields no stems,
        // and the worksheet tempo is still read.
        EXPECT_EQ(scan.songFrames, 48000);
        EXPECT_EQ(scan.tempoLabel, "工作單事件");
    }
}

// A missing folder gives the system's message in both languages. A symbolic link to a folder
// holding a good WAV, and a regular file named "song", are both reported as unreadable. A folder
// holding only other or hidden files counts as empty. 257 WAV files are one over the limit.
INSTANTIATE_TEST_SUITE_P(
    Folders, FolderFailure,
    ::testing::Values(
        FolderCase{"Missing", [](const fs::path&) {}, "Could not open \"song\": No such file or directory.",
                   "Could not open \"song\": No such file or directory."},
        FolderCase{"SymbolicLink",
                   [](const fs::path& root) {
                       fs::create_directories(root / "real");
                       writeFile(root / "real" / "bass.wav", test::wavFile(pcmFormat(1, 48000, 16), 48000));
                       fs::create_directory_symlink(root / "real", root / "song");
                   },
                   folderZh, folderEn},
        FolderCase{"RegularFile", [](const fs::path& root) { writeFile(root / "song", std::string("x")); },
                   folderZh, folderEn},
        FolderCase{"Empty", [](const fs::path& root) { fs::create_directories(root / "song"); }, countZh,
                   countEn},
        FolderCase{"OnlyOtherFiles",
                   [](const fs::path& root) {
                       writeFile(root / "song" / "d.aif", std::string("x"));
                       // A hidden name is skipped even though it is a valid WAV, so this folder
                       // counts as having no WAV files.
                       writeFile(root / "song" / ".hidden.wav", test::wavFile(pcmFormat(1, 48000, 16), 10));
                   },
                   countZh, countEn},
        FolderCase{"TooManyFiles",
                   [](const fs::path& root) {
                       const auto bytes = test::wavFile(pcmFormat(1, 48000, 16), 1);
                       for (int i = 0; i < 257; ++i)
                           writeFile(root / "song" / ("s" + std::to_string(i) + ".wav"), bytes);
                   },
                   countZh, countEn}),
    [](const auto& info) { return info.param.label; });

TEST_F(SongInspection, TwoHundredFiftySixFilesAreScanned) {
    const auto bytes = test::wavFile(pcmFormat(1, 48000, 16), 1);
    // Names run from s1000 to s1255, so code-point order matches creation order and the first and
    // last names are predictable.
    for (int i = 0; i < 256; ++i) writeFile(folder / ("s" + std::to_string(1000 + i) + ".wav"), bytes);
    const auto scan = inspect(revision());
    ASSERT_EQ(scan.stems.size(), 256u);
    EXPECT_EQ(scan.stems.front().sourceName, "s1000.wav");
    EXPECT_EQ(scan.stems.back().sourceName, "s1255.wav");
    // "s1000" and the other names match no patch role, so each of the 256 stems adds one
    // unknown-role problem.
    EXPECT_EQ(scan.problems.size(), 256u);  // each stem's unknown role
}

TEST_F(SongInspection, EmptyFolderStillChecksTheTempoSourceAndThenTheLength) {
    auto r = revision();
    r.midiFile = "tempo.mid";  // together with the worksheet events: two sources
    // With no requested length and no stems, the song length falls to 0, which brings the length
    // problem.
    r.lengthFrames.reset();
    // A blank cue name is not reported: with two tempo sources there is no tempo map, and cues are
    // only checked against one.
    r.cues = {{0, " "}};
    const auto scan = inspect(r);
    EXPECT_EQ(scan.problems, (std::vector<std::string>{countZh, tempoSourceZh, lengthProblem}));
    // songFrames is 0 rather than a made-up length, and both the tempo map and its label show that
    // no tempo was set.
    EXPECT_EQ(scan.songFrames, 0);
    EXPECT_EQ(scan.tempoLabel, "未設定");
    EXPECT_FALSE(scan.tempo);
}

// --- Revision-level stem findings -----------------------------------------------------------------

TEST_F(SongInspection, ProblemOrderPlacementsStemsConflictsThenTempoAndLength) {
    // The two bass files and the two keys files end up sharing a role, which produces the two
    // multiple-stem problems. pad.wav and zz.wav get an empty role from the worksheet.
    stem("Kick.wav", 2);
    stem("bass 1.wav", 1, 48000, 1);
    stem("bass 2.wav", 1, 48000, 2);
    stem("keys a.wav", 1, 48000, 3);
    stem("keys b.wav", 1, 48000, 4);
    stem("pad.wav", 1, 48000, 5);
    stem("zz.wav", 1, 48000, 6);
    auto r = revision();
    // Creates the per-file map, whose entries are {role, start offset}.
    r.stems.emplace();
    (*r.stems)["kick.wav"] = {"drums", std::nullopt};  // names are compared exactly
    (*r.stems)["Gone.wav"] = {std::nullopt, 0};
    (*r.stems)["zz.wav"] = {"", std::nullopt};  // an empty role conflicts with nothing
    (*r.stems)["pad.wav"] = {"", std::nullopt};
    // A MIDI file next to the worksheet events gives two tempo sources.
    r.midiFile = "t.mid";
    // A requested length of 0 is invalid and adds the length problem.
    r.lengthFrames = 0;
    const auto scan = inspect(r);
    // The order is: listed but missing stems (sorted, so "Gone" comes before "kick"), then each
    // stem's problems in listing order, then role conflicts, then the tempo source, then the
    // length.
    EXPECT_EQ(scan.problems, (std::vector<std::string>{
                                 "找不到已指定的stem「Gone.wav」。",
                                 "找不到已指定的stem「kick.wav」。",
                                 "Kick.wav · " + unknownRole,
                                 "pad.wav · " + unknownRole,
                                 "zz.wav · " + unknownRole,
                                 "bass有多個stem，請指定不同的角色，或在來源DAW先合成一個stem。",
                                 "keys有多個stem，請指定不同的角色，或在來源DAW先合成一個stem。",
                                 tempoSourceZh,
                                 lengthProblem,
                             }));
}

TEST_F(SongInspection, IdenticalContentNotesThenTheDifferentLengthsNote) {
    // x, a and m share seed 1 and 48000 frames, so their bytes are identical. c and b share seed 2
    // at 24000 frames.
    for (const auto* name : {"x.wav", "a.wav", "m.wav"}) stem(name, 1, 48000, 1);
    for (const auto* name : {"c.wav", "b.wav"}) stem(name, 1, 24000, 2);
    stem("q.wav", 1, 48000, 1);  // same bytes as x/a/m, but with a problem: no fingerprint
    auto r = revision();
    r.stems.emplace();
    for (const auto* name : {"x.wav", "a.wav", "m.wav", "c.wav", "b.wav"})
        (*r.stems)[name] = {"bass", std::nullopt};
    const auto scan = inspect(r);
    // Each group of identical files lists its names sorted. The length note comes after the groups
    // and is present because 24000 and 48000 frames differ.
    EXPECT_EQ(scan.notes, (std::vector<std::string>{"內容完全相同的檔案 · a.wav／m.wav／x.wav",
                                                    "內容完全相同的檔案 · b.wav／c.wav", differentLengths}));
    EXPECT_EQ(scan.problems,
              (std::vector<std::string>{"q.wav · " + unknownRole,
                                        "bass有多個stem，請指定不同的角色，或在來源DAW先合成一個stem。"}));
}

TEST_F(SongInspection, AnUnreadableStemCountsAsZeroFramesForTheLengthNote) {
    stem("bass.wav");
    // An empty file cannot be read and counts as zero frames, so it differs in length from
    // bass.wav.
    writeFile(folder / "drums.wav", std::string());
    EXPECT_EQ(inspect(revision()).notes, std::vector<std::string>{differentLengths});
}

// --- Song length --------------------------------------------------------------------------------

struct LengthCase {
    std::string label;
    std::optional<std::int64_t> lengthFrames;
    // When present, this becomes the bass stem's start offset, which confirms its start.
    std::optional<std::int64_t> bassOffset;  // absent: no placement rule for bass
    std::int64_t songFrames;
    // Whether the length problem is expected in addition to any unconfirmed-start problem.
    bool problem;
};

void PrintTo(const LengthCase& c, std::ostream* out) { *out << c.label; }

class SongLength : public SongInspection, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(SongLength, RequestedOrLatestEndWithinTheLimit) {
    const auto& c = GetParam();
    stem("bass.wav");  // 48000 frames
    auto r = revision();
    // Without a common start, the only way to confirm bass's start is its worksheet offset.
    r.commonStart.reset();
    r.lengthFrames = c.lengthFrames;
    if (c.bassOffset) {
        r.stems.emplace();
        (*r.stems)["bass.wav"] = {std::nullopt, c.bassOffset};
    }
    const auto scan = inspect(r);
    EXPECT_EQ(scan.songFrames, c.songFrames);
    std::vector<std::string> expected;
    // Without an offset, bass's start is unconfirmed, and that problem comes before any length
    // problem.
    if (!c.bassOffset) expected.push_back("bass.wav · " + unconfirmed);
    if (c.problem) expected.push_back(lengthProblem);
    EXPECT_EQ(scan.problems, expected);
}

// 60 minutes at 48 kHz is 48000 × 3600 = 172,800,000 frames.
constexpr std::int64_t limit48k = 48000LL * 3600;

// LatestEnd: offset 1000 plus 48000 frames ends at 49000. A requested length shorter than that end
// is kept but reported. Zero, negative, and over-the-limit lengths give 0 and a problem. An end of
// limit + 48000 is over the limit too. With every stem unconfirmed and no requested length, the
// length is 0 and reported. A requested length still stands when the stems are unconfirmed.
INSTANTIATE_TEST_SUITE_P(
    Lengths, SongLength,
    ::testing::Values(LengthCase{"LatestEnd", std::nullopt, 1000, 49000, false},
                      LengthCase{"Requested", 96000, 0, 96000, false},
                      LengthCase{"RequestedEqualsEnd", 49000, 1000, 49000, false},
                      LengthCase{"ShorterThanEnd", 48999, 1000, 48999, true},
                      LengthCase{"Zero", 0, 0, 0, true}, LengthCase{"Negative", -5, 0, 0, true},
                      LengthCase{"Limit", limit48k, 0, limit48k, false},
                      LengthCase{"BeyondLimit", limit48k + 1, 0, 0, true},
                      LengthCase{"EndBeyondLimit", std::nullopt, limit48k, 0, true},
                      LengthCase{"AllUnconfirmed", std::nullopt, std::nullopt, 0, true},
                      LengthCase{"UnconfirmedWithLength", 48000, std::nullopt, 48000, false}),
    [](const auto& info) { return info.param.label; });

// --- Tempo source -----------------------------------------------------------------------------------

test::Bytes smf() {
    // 480 PPQ, 600000 µs per quarter (100 bpm) and 3/2 at tick 0, all different from the
    // worksheet's plainTempo, so the test can tell which source was read.
    return test::SMFBuilder(1, 480)
        .track(test::SMFTrack().tempo(0, 600000).meter(0, 3, 2).endOfTrack(0))
        .bytes();
}

// Returns the std::exception message thrown by action, or "" if it completes.
std::string errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

TEST_F(SongInspection, SMFSourceIsReadFromTheSongFolder) {
    stem("bass.wav");
    // The path is relative to the song folder, and a subfolder is allowed.
    writeFile(folder / "midi" / "tempo.mid", smf());
    auto r = revision();
    // Removing the worksheet events leaves the SMF as the only source.
    r.tempo.reset();
    r.midiFile = "midi/tempo.mid";
    const auto scan = inspect(r);
    EXPECT_TRUE(scan.problems.empty()) << scan.problems.front();
    EXPECT_EQ(scan.tempoLabel, "SMF · midi/tempo.mid");
    EXPECT_EQ(scan.tempo, TempoMap::readSMF(smf()));
    // The file's 480 PPQ replaces the worksheet's 960.
    EXPECT_EQ(scan.tempo->ppq, 480);
}

struct TempoCase {
    std::string label;
    // make edits the revision and may write files into the song folder.
    std::function<void(const fs::path& folder, ShowProject::Revision&)> make;
    std::string zh;  // the one problem
    std::string en;
};

void PrintTo(const TempoCase& c, std::ostream* out) { *out << c.label; }

class TempoSource : public SongInspection, public ::testing::WithParamInterface<TempoCase> {};

TEST_P(TempoSource, FailureIsOneProblemAndLeavesNoTempo) {
    stem("bass.wav");
    auto r = revision();
    r.cues = {{999999, ""}};  // would fail a cue check; without a tempo map it is not checked
    GetParam().make(folder, r);
    for (const auto* language : {"zh", "en"}) {
        test::ScopedLanguage scoped(language);
        const auto scan = inspect(r);
        // Messages about a file name its whole path, given here as "{folder}".
        auto expected = std::string(language) == "zh" ? GetParam().zh : GetParam().en;
        if (const auto at = expected.find("{folder}"); at != std::string::npos)
            expected.replace(at, 8, folder.string());
        EXPECT_EQ(scan.problems, std::vector<std::string>{expected});
        EXPECT_FALSE(scan.tempo);
        EXPECT_EQ(scan.tempoLabel, "未設定");
        // A tempo failure does not change the song length, which still comes from the requested
        // 48000 frames.
        EXPECT_EQ(scan.songFrames, 48000);
    }
}

// Built with a first argument of 2 instead of smf()'s 1, and readSMF throws on it; the bad-SMF
// test asserts the error is not empty.
const test::Bytes badSMF =
    test::SMFBuilder(2, 480).track(test::SMFTrack().tempo(0, 500000).endOfTrack()).bytes();
// Two tempo points at tick 0 make validate() throw.
const TempoMap badEvents{960, {{0, 500000}, {0, 400000}}, {{0, 4, 4}}};

// Both or neither source give one combined message. The other cases give one message each: an SMF
// that is missing, a FIFO, larger than 8 MiB, outside the folder, or a symbolic link.
INSTANTIATE_TEST_SUITE_P(
    Sources, TempoSource,
    ::testing::Values(
        TempoCase{"Both",
                  [](const fs::path& f, auto& r) {
                      writeFile(f / "t.mid", smf());
                      r.midiFile = "t.mid";
                  },
                  tempoSourceZh, tempoSourceEn},
        TempoCase{"Neither", [](const fs::path&, auto& r) { r.tempo.reset(); }, tempoSourceZh, tempoSourceEn},
        TempoCase{"MissingSMF",
                  [](const fs::path&, auto& r) {
                      r.tempo.reset();
                      r.midiFile = "t.mid";
                  },
                  "無法讀取「{folder}/t.mid」。", "Could not read \"{folder}/t.mid\"."},
        TempoCase{"SMFIsAFIFO",
                  [](const fs::path& f, auto& r) {
                      // mkfifo makes a named pipe at t.mid: a path that exists but is not a
                      // regular file.
                      ASSERT_EQ(::mkfifo((f / "t.mid").c_str(), 0600), 0);
                      r.tempo.reset();
                      r.midiFile = "t.mid";
                  },
                  "來源「{folder}/t.mid」須為一般檔案。",
                  "The source \"{folder}/t.mid\" must be a regular file."},
        TempoCase{"SMFOverEightMiB",
                  [](const fs::path& f, auto& r) {
                      auto bytes = smf();
                      // 9 MiB is over the 8388608-byte limit; the zero padding after the valid
                      // data does not matter.
                      bytes.resize(9 * 1024 * 1024, 0);
                      writeFile(f / "t.mid", bytes);
                      r.tempo.reset();
                      r.midiFile = "t.mid";
                  },
                  "{folder}/t.mid超出8388608 bytes。", "{folder}/t.mid is larger than 8388608 bytes."},
        TempoCase{"SMFEscapesTheFolder",
                  [](const fs::path& f, auto& r) {
                      // The file exists one level up, so only the "../" path is what gets it
                      // refused.
                      writeFile(f.parent_path() / "t.mid", smf());
                      r.tempo.reset();
                      r.midiFile = "../t.mid";
                  },
                  "請使用工作單內的相對路徑「../t.mid」。",
                  "Use a path relative to the worksheet: \"../t.mid\"."},
        TempoCase{"SMFIsALink",
                  [](const fs::path& f, auto& r) {
                      writeFile(f / "real.mid", smf());
                      fs::create_symlink(f / "real.mid", f / "t.mid");
                      r.tempo.reset();
                      r.midiFile = "t.mid";
                  },
                  "來源不接受符號連結「t.mid」。", "Sources cannot be symbolic links: \"t.mid\"."}),
    [](const auto& info) { return info.param.label; });

TEST_F(SongInspection, AbsoluteMIDIPathIsRefused) {
    stem("bass.wav");
    writeFile(folder / "t.mid", smf());
    auto r = revision();
    r.tempo.reset();
    // An absolute path to a file that exists is still refused, and the message quotes the path
    // exactly as the worksheet gave it.
    r.midiFile = (folder / "t.mid").string();
    const auto scan = inspect(r);
    EXPECT_EQ(scan.problems, std::vector<std::string>{"請使用工作單內的相對路徑「" + *r.midiFile + "」。"});
    EXPECT_EQ(scan.tempoLabel, "未設定");
}

TEST_F(SongInspection, BadSMFAndBadWorksheetEventsKeepTheirOwnMessages) {
    stem("bass.wav");
    writeFile(folder / "bad.mid", badSMF);
    auto r = revision();
    r.tempo.reset();
    r.midiFile = "bad.mid";
    const auto smfError = errorOf([] { TempoMap::readSMF(badSMF); });
    ASSERT_FALSE(smfError.empty());
    // The SMF reader's own message is reported unchanged.
    EXPECT_EQ(inspect(r).problems, std::vector<std::string>{smfError});

    r.midiFile.reset();
    r.tempo = badEvents;
    const auto eventsError = errorOf([] { badEvents.validate(); });
    ASSERT_FALSE(eventsError.empty());
    const auto scan = inspect(r);
    // The validation message of the worksheet events is reported unchanged, with no tempo set.
    EXPECT_EQ(scan.problems, std::vector<std::string>{eventsError});
    EXPECT_EQ(scan.tempoLabel, "未設定");
}

// --- Tempo, cue and click checks ---------------------------------------------------------------------
// At 48000 frames the last tick before the end is 1919 (tick 1920 lies at frame 48000).

struct EventCase {
    std::string label;
    TempoMap tempo;
    std::vector<ShowProject::Cue> cues;
    std::vector<std::string> problems;
};

void PrintTo(const EventCase& c, std::ostream* out) { *out << c.label; }

class TempoChecks : public SongInspection, public ::testing::WithParamInterface<EventCase> {};

TEST_P(TempoChecks, EventsAndCuesInsideTheSong) {
    stem("bass.wav");
    auto r = revision();
    r.tempo = GetParam().tempo;
    r.cues = GetParam().cues;
    EXPECT_EQ(inspect(r).problems, GetParam().problems);
}

// Builds the cue message with the name quoted exactly as stored, untrimmed.
const auto cueProblem = [](const std::string& name) { return "Cue「" + name + "」缺名稱或超出音訊範圍。"; };

// At 25 frames per tick, tick 1919 is the last one before the 48000-frame end. Events or cues at
// tick 1920 or later, or at a negative tick, are out of range, and several late events give a
// single events problem. A name made only of spaces, tabs, a newline or U+3000 counts as missing,
// while " A " passes. Event problems come before cue problems, and cue problems follow the cues'
// order.
INSTANTIATE_TEST_SUITE_P(
    Events, TempoChecks,
    ::testing::Values(
        EventCase{"LastTempoAtLastTick", {960, {{0, 500000}, {1919, 500000}}, {{0, 4, 4}}}, {}, {}},
        EventCase{"LastTempoAfter", {960, {{0, 500000}, {1920, 500000}}, {{0, 4, 4}}}, {}, {eventsProblem}},
        EventCase{"LastMeterAfter", {960, {{0, 500000}}, {{0, 4, 4}, {1920, 3, 4}}}, {}, {eventsProblem}},
        EventCase{"BothAfterOnce",
                  {960, {{0, 500000}, {5000, 500000}}, {{0, 4, 4}, {1920, 3, 4}}},
                  {},
                  {eventsProblem}},
        EventCase{"CueAtLastTick", plainTempo(), {{1919, "End"}, {0, "Start"}}, {}},
        EventCase{"CueOneTickLater", plainTempo(), {{1920, "End"}}, {cueProblem("End")}},
        EventCase{"CueNegative", plainTempo(), {{-1, "Pre"}}, {cueProblem("Pre")}},
        EventCase{"CueBlankNamesUntrimmed",
                  plainTempo(),
                  {{0, "   "}, {10, ""}, {20, "\n\t\u3000"}, {30, " A "}},
                  {cueProblem("   "), cueProblem(""), cueProblem("\n\t\u3000")}},
        EventCase{"OrderEventsThenCues",
                  {960, {{0, 500000}, {1920, 500000}}, {{0, 4, 4}}},
                  {{1920, "x"}, {5, ""}},
                  {eventsProblem, cueProblem("x"), cueProblem("")}}),
    [](const auto& info) { return info.param.label; });

// 240 quarter notes a minute at 480 PPQ in 4/16: a tick is 25 frames, a sixteenth (one click) 120
// ticks. 150,000,000 frames end after tick 5,999,999: clicks at ticks 0 ... 5,999,880 are 50,000.
// One frame more reaches tick 6,000,000 and a 50,001st click.
const TempoMap sixteenths{480, {{0, 250000}}, {{0, 4, 16}}};

// 150,000,000 frames allow exactly 50,000 sixteenth clicks; one more frame adds tick 6,000,000 and
// a 50,001st click.
TEST_F(SongInspection, FiftyThousandClicksPassAndOneMoreFails) {
    stem("bass.wav");
    auto r = revision();
    r.tempo = sixteenths;
    r.lengthFrames = 150000000;
    EXPECT_TRUE(inspect(r).problems.empty());
    r.lengthFrames = 150000001;
    EXPECT_EQ(inspect(r).problems, std::vector<std::string>{clickProblem});
}

TEST_F(SongInspection, TempoProblemsFollowTheLengthProblemInOrder) {
    stem("bass.wav");
    auto r = revision();
    r.stems.emplace();
    (*r.stems)["bass.wav"] = {std::nullopt, 150000000};  // ends after the requested length
    // The last tick is 6,000,000 (150,000,001 / 25 rounded down), so a tempo point and a cue at
    // 6,000,001 are both out of range.
    r.tempo = TempoMap{480, {{0, 250000}, {6000001, 250000}}, {{0, 4, 16}}};
    r.lengthFrames = 150000001;
    r.cues = {{6000001, "Late"}};
    const auto scan = inspect(r);
    // The length problem does not stop the later checks. They run on the requested length and
    // report in the order events, cues, clicks.
    EXPECT_EQ(scan.problems,
              (std::vector<std::string>{lengthProblem, eventsProblem, cueProblem("Late"), clickProblem}));
    // A length problem caused only by a stem running past the end keeps the requested length.
    EXPECT_EQ(scan.songFrames, 150000001);
}

TEST_F(SongInspection, TempoChecksRunOnTheLastTickOfALengthZeroSong) {
    stem("bass.wav");
    auto r = revision();
    // A length of 0 is reported but still used for the event checks.
    r.lengthFrames = 0;
    r.cues = {{0, "Start"}, {1, "Next"}};
    // Length 0: the last tick is 0, so a cue at tick 0 passes and tick 1 does not.
    EXPECT_EQ(inspect(r).problems, (std::vector<std::string>{lengthProblem, cueProblem("Next")}));
}

}  // namespace
}  // namespace oravi
