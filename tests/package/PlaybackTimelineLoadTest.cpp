/*
 * Checks PlaybackTimeline::load against real exported show packages. It covers which damaged
 * packages are refused and with what message in English and Chinese, which edits still load, and
 * how a good package becomes clips, lanes and song positions. A single pristine export is built
 * once and copied into a fresh temporary folder for each case, so no case sees another's damage.
 * Damage and Accepted are parameter tables: each row has a name, used as the test's name and
 * printed by PrintTo, and an edit applied to the copy. Damage rows also carry the expected
 * messages, where {pkg} stands for the package path.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "base/Fingerprint.h"
#include "package/PackageFixture.h"
#include "package/PlaybackTimeline.h"
#include "support/Environment.h"

namespace oravi {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::TempDir;

// One export shared by the table: each case damages its own copy. The default show with a cue
// "Verse" at tick 960 (24000 frames at 120 bpm) and the timecode starting at 90000 (01:00:00:00 at
// 25 fps), so the cue sits at timecode frame 90012.
const fs::path& pristinePackage() {
    // Function-local statics: the export runs once, on the first call, and the folder stays until
    // the program exits. The folder is declared first, so it exists when the lambda exports into
    // it.
    static TempDir folder;
    static const fs::path package = [] {
        test::ShowFixture show;
        show.addDefaultStems("songs/a");
        show.revision(0, 0)["cues"] = {{{"tick", 960}, {"name", "Verse"}}};
        show.worksheet["setlist"][0]["timecodeStartFrame"] = 90000;
        return test::exportPackage(show, folder);
    }();
    return package;
}

fs::path copyOfPristine(const TempDir& into) {
    const auto package = into / "pkg";
    // A recursive copy into a fresh folder, so the pristine package itself is never edited.
    fs::copy(pristinePackage(), package, fs::copy_options::recursive);
    return package;
}

void flipLastByte(const fs::path& file) {
    auto bytes = test::readFile(file);
    // XOR with 0x01 flips the lowest bit of the last byte, keeping the file's size while changing
    // its content. The file must not be empty.
    bytes.back() = static_cast<char>(bytes.back() ^ 0x01);
    test::writeFile(file, bytes);
}

void manifest(const fs::path& package, const std::function<void(json&)>& edit) {
    test::editManifest(package, edit);
}

struct Damage {
    const char* name;
    std::function<void(const fs::path& package)> apply;
    std::string english;
    std::string chinese;
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.name; }

// The message with "{pkg}" standing for the package's path as the loader was given it.
std::string naming(std::string message, const fs::path& package) {
    // Only the first "{pkg}" (5 characters) is replaced, which is enough because no expected
    // message holds more than one.
    if (const auto at = message.find("{pkg}"); at != std::string::npos)
        message.replace(at, 5, package.string());
    return message;
}

// show.json with `text` put right after the first "{" of the object that follows `after` (the
// whole document when empty), the way a hand edit would add a key.
void insertIntoManifest(const fs::path& package, const std::string& after, const std::string& text) {
    auto manifest = test::readFile(package / "show.json");
    // With an empty `after` the brace is the document's first. Otherwise it is the first brace
    // after the first match of `after`: for "\"patch\"" that is the first patch row's object. The
    // inserted key then repeats one that object already has, such as title at the top level or
    // ports in the first row.
    const auto brace = manifest.find('{', after.empty() ? 0 : manifest.find(after));
    manifest.insert(brace + 1, text);
    test::writeFile(package / "show.json", manifest);
}

// The shared opening of every table-disagreement message. Each case appends the table and the
// differing field.
const std::string disagreesEN = "The show package \"{pkg}\" does not agree with ";
const std::string disagreesZH = "演出包「{pkg}」與";

const std::string unsupportedEN = "This show package format or sample rate is not supported.";
const std::string unsupportedZH = "演出包格式或取樣率不支援。";
const std::string portsEN = "The patch repeats a physical output or uses one out of range.";
const std::string portsZH = "實體輸出有重複或超出範圍。";
const std::string unsafeEN = "The show package routes Click, Guide or LTC unsafely.";
const std::string unsafeZH = "演出包有不安全的Click／Guide／LTC路由。";
const std::string clickEN = "There is no dedicated click output.";
const std::string clickZH = "缺少獨立click埠。";
const std::string startEN = "Song A has a wrong start or end.";
const std::string startZH = "Song A起訖有誤。";
const std::string rolesEN = "Song A has a duplicate or reserved routing role.";
const std::string rolesZH = "Song A有重複或保留的路由角色。";
const std::string bassWAVEN = "The bass WAV of Song A does not match the show format.";
const std::string bassWAVZH = "Song A／bass的WAV規格與Show不符。";

// Identical copies, sharing one entry id, so any count above 1 also repeats an entry.
json entryCopies(const json& entry, int count) {
    json list = json::array();
    for (int i = 0; i < count; ++i) list.push_back(entry);
    return list;
}

// A second setlist entry reusing e1's verified files, starting `late` frames after where an entry
// with `overlap` must start.
void appendSecondEntry(const fs::path& package, std::int64_t overlap, std::int64_t late) {
    manifest(package, [&](json& m) {
        // The copy keeps e1's stems and folder Songs/e1, so its media already verifies. With
        // overlap 100 and late 0, the start is 47900 and the end 95900, exactly where the second
        // song must sit.
        auto second = m["setlist"][0];
        second["entry"]["id"] = "e2";
        second["entry"]["overlapFrames"] = overlap;
        second["title"] = "Song B";
        second["startFrame"] = 48000 - overlap + late;
        second["endFrame"] = 96000 - overlap + late;
        m["setlist"].push_back(second);
    });
}

void replaceBass(const fs::path& package, const test::Bytes& bytes) {
    test::replaceMedia(package, "Songs/e1/bass.wav", bytes);
}

// Each case damages a fresh copy, and its message is that of the first check the damage trips, so
// several cases pin the order of the checks. 501 entries fail as an unsupported format while 500
// reach the duplicate-entry check. Ports 0 and 257 are out of range while 256 is accepted below.
// Exactly 48000 * 3600 end frames pass the timeline check and only then fail on the bass stem's
// length.
const Damage damages[] = {
    // Package format.
    {"Schema2", [](auto p) { manifest(p, [](json& m) { m["schema"] = 2; }); }, unsupportedEN, unsupportedZH},
    {"Rate32k", [](auto p) { manifest(p, [](json& m) { m["sampleRate"] = 32000; }); }, unsupportedEN,
     unsupportedZH},
    {"NoEntries", [](auto p) { manifest(p, [](json& m) { m["setlist"] = json::array(); }); }, unsupportedEN,
     unsupportedZH},
    {"Entries501",
     [](auto p) { manifest(p, [](json& m) { m["setlist"] = entryCopies(m["setlist"][0], 501); }); },
     unsupportedEN, unsupportedZH},
    // 500 entries pass the format check and reach the next one that their copied ids break.
    {"Entries500",
     [](auto p) { manifest(p, [](json& m) { m["setlist"] = entryCopies(m["setlist"][0], 500); }); },
     "The setlist has a duplicate entry.", "歌單項目重複。"},
    // Physical outputs (patch order: drums 1/2, bass 3, click 9).
    {"PortTwice", [](auto p) { manifest(p, [](json& m) { m["patch"][1]["ports"] = {2}; }); }, portsEN,
     portsZH},
    {"Port0", [](auto p) { manifest(p, [](json& m) { m["patch"][1]["ports"] = {0}; }); }, portsEN, portsZH},
    {"Port257", [](auto p) { manifest(p, [](json& m) { m["patch"][1]["ports"] = {257}; }); }, portsEN,
     portsZH},
    {"NoPorts",
     [](auto p) {
         manifest(p, [](json& m) {
             // Every patch row left with no port at all.
             for (auto& row : m["patch"]) row["ports"] = json::array();
         });
     },
     portsEN, portsZH},
    // Safe routing.
    {"GuideToFOH",
     [](auto p) {
         manifest(p, [](json& m) {
             // A guide row sent to FOH is refused as unsafe routing, as are LTC on IEM and the
             // click moved to FOH.
             m["patch"].push_back({{"role", "guide"}, {"destination", "FOH"}, {"ports", {5}}});
         });
     },
     unsafeEN, unsafeZH},
    {"LTCToIEM",
     [](auto p) {
         manifest(p, [](json& m) {
             m["patch"].push_back({{"role", "ltc"}, {"destination", "IEM"}, {"ports", {10}}});
         });
     },
     unsafeEN, unsafeZH},
    {"ClickToFOH", [](auto p) { manifest(p, [](json& m) { m["patch"][2]["destination"] = "FOH"; }); },
     unsafeEN, unsafeZH},
    {"ThreePorts", [](auto p) { manifest(p, [](json& m) {
                                    // The drums row given a third port is refused under the
                                    // routing message, not the port-range one.
                                    m["patch"][0]["ports"] = {1, 2, 4};
                                }); }, unsafeEN,
     unsafeZH},
    // "Click" on FOH is not a click row for the routing check, and it is not the click output either.
    {"CapitalClick",
     [](auto p) {
         manifest(p, [](json& m) {
             m["patch"][2]["role"] = "Click";
             m["patch"][2]["destination"] = "FOH";
         });
     },
     clickEN, clickZH},
    {"StereoClick", [](auto p) { manifest(p, [](json& m) {
                                     // A click on two ports is no longer a dedicated click output.
                                     m["patch"][2]["ports"] = {9, 10};
                                 }); }, clickEN,
     clickZH},
    {"RoleTwice",
     [](auto p) {
         manifest(p, [](json& m) {
             // A second bass row on a free port: the repeated role is refused even though its port
             // is unused.
             m["patch"].push_back({{"role", "bass"}, {"destination", "FOH"}, {"ports", {4}}});
         });
     },
     "A routing role appears twice.", "路由角色重複。"},
    {"EntryTwice",
     [](auto p) { manifest(p, [](json& m) { m["setlist"] = entryCopies(m["setlist"][0], 2); }); },
     "The setlist has a duplicate entry.", "歌單項目重複。"},
    // Checksums: the first failing path in ascending order ("Songs/…" sorts before "cues.csv").
    {"ChangedMedia",
     [](auto p) {
         // Three files changed, but only drums.wav is named: "Songs/e1/drums.wav" sorts before
         // "Songs/e1/tempo.mid", and both come before "cues.csv".
         flipLastByte(p / "cues.csv");
         flipLastByte(p / "Songs/e1/tempo.mid");
         flipLastByte(p / "Songs/e1/drums.wav");
     },
     "Songs/e1/drums.wav failed its checksum. Export the show package again.",
     "Songs/e1/drums.wav驗證失敗，請重新匯出演出包。"},
    {"UpperCaseDigest",
     [](auto p) {
         manifest(p, [](json& m) {
             // patch.csv itself is unchanged. Only its stored digest is turned to uppercase, and
             // that alone fails, so digests must match in case as well.
             auto digest = m["media"]["patch.csv"].get<std::string>();
             for (auto& c : digest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
             m["media"]["patch.csv"] = digest;
         });
     },
     "patch.csv failed its checksum. Export the show package again.",
     "patch.csv驗證失敗，請重新匯出演出包。"},
    {"DotDotPath",
     [](auto p) {
         // The file outside the package carries a correct fingerprint, so only its path, which
         // climbs out of the package, can be refused.
         test::writeFile(p.parent_path() / "outside.csv", "x");
         manifest(p, [&](json& m) {
             m["media"]["Songs/../../outside.csv"] = fingerprint(p.parent_path() / "outside.csv");
         });
     },
     "Use a path relative to the worksheet: \"Songs/../../outside.csv\".",
     "請使用工作單內的相對路徑「Songs/../../outside.csv」。"},
    {"LinkedFolder",
     [](auto p) {
         // The relative target resolves from the link's own folder, so Linked names the package's
         // Songs/e1. The digest is copied from bass.wav, so the content verifies and only the link
         // is refused.
         fs::create_directory_symlink("Songs/e1", p / "Linked");
         manifest(p, [](json& m) { m["media"]["Linked/bass.wav"] = m["media"]["Songs/e1/bass.wav"]; });
     },
     "Sources cannot be symbolic links: \"Linked/bass.wav\".", "來源不接受符號連結「Linked/bass.wav」。"},
    // Timeline of the setlist.
    {"FirstSongOverlaps",
     [](auto p) { manifest(p, [](json& m) { m["setlist"][0]["entry"]["overlapFrames"] = 10; }); }, startEN,
     startZH},
    {"FirstSongStartsLate",
     [](auto p) {
         manifest(p, [](json& m) {
             // The length stays 48000, so only the first song's non-zero start is wrong.
             m["setlist"][0]["startFrame"] = 1;
             m["setlist"][0]["endFrame"] = 48001;
         });
     },
     startEN, startZH},
    {"EmptySong", [](auto p) { manifest(p, [](json& m) { m["setlist"][0]["endFrame"] = 0; }); }, startEN,
     startZH},
    {"LongerThanAnHour",
     [](auto p) { manifest(p, [](json& m) { m["setlist"][0]["endFrame"] = 48000 * 3600 + 1; }); }, startEN,
     startZH},
    // Exactly one hour passes the timeline and fails later, on the stem's length.
    {"ExactlyAnHour",
     [](auto p) { manifest(p, [](json& m) { m["setlist"][0]["endFrame"] = 48000 * 3600; }); }, bassWAVEN,
     bassWAVZH},
    {"SecondSongOneFrameLate", [](auto p) { appendSecondEntry(p, 100, 1); },
     "Song B has a wrong start or end.", "Song B起訖有誤。"},
    {"SecondSongOneFrameEarly", [](auto p) { appendSecondEntry(p, 100, -1); },
     "Song B has a wrong start or end.", "Song B起訖有誤。"},
    // Roles of a song's stems.
    {"ClickStem",
     [](auto p) {
         manifest(p, [](json& m) {
             // A click stem inside a song is refused, as is an ltc stem, a repeated stem or no
             // stems at all.
             m["setlist"][0]["stems"].push_back({{"role", "click"}, {"channels", 1}});
         });
     },
     rolesEN, rolesZH},
    {"LTCStem",
     [](auto p) {
         manifest(p, [](json& m) { m["setlist"][0]["stems"].push_back({{"role", "ltc"}, {"channels", 1}}); });
     },
     rolesEN, rolesZH},
    {"StemTwice",
     [](auto p) {
         manifest(p, [](json& m) { m["setlist"][0]["stems"].push_back(m["setlist"][0]["stems"][0]); });
     },
     rolesEN, rolesZH},
    {"NoStems", [](auto p) { manifest(p, [](json& m) { m["setlist"][0]["stems"] = json::array(); }); },
     rolesEN, rolesZH},
    {"NoTempoJSON", [](auto p) { manifest(p, [](json& m) { m["media"].erase("Songs/e1/tempo.json"); }); },
     "Song A has no tempo file.", "Song A缺少速度檔。"},
    {"NoBassAudio", [](auto p) { manifest(p, [](json& m) { m["media"].erase("Songs/e1/bass.wav"); }); },
     "Song A is missing bass audio or routing.", "Song A缺少bass音訊或路由。"},
    {"NoBassRouting", [](auto p) { manifest(p, [](json& m) { m["patch"].erase(1); }); },
     "Song A is missing bass audio or routing.", "Song A缺少bass音訊或路由。"},
    // The WAV format of a stem (bass is a mono 16-bit role at 48 kHz, 48000 frames).
    {"OneFrameShort", [](auto p) { replaceBass(p, test::wavFile(test::pcmFormat(1, 48000, 16), 47999)); },
     bassWAVEN, bassWAVZH},
    {"StereoOnMonoRole", [](auto p) { replaceBass(p, test::wavFile(test::pcmFormat(2, 48000, 16), 48000)); },
     bassWAVEN, bassWAVZH},
    {"Rate44k", [](auto p) { replaceBass(p, test::wavFile(test::pcmFormat(1, 44100, 16), 48000)); },
     bassWAVEN, bassWAVZH},
    {"EightBit", [](auto p) { replaceBass(p, test::wavFile(test::pcmFormat(1, 48000, 8), 48000)); },
     bassWAVEN, bassWAVZH},
    {"Float64",
     [](auto p) {
         // 64-bit float stems are refused.
         replaceBass(p, test::wavFile(WAVFormat{3, 1, 48000, 48000 * 8, 8, 64}, 48000));
     },
     bassWAVEN, bassWAVZH},
    {"Float24",
     [](auto p) {
         const WAVFormat format{3, 1, 48000, 48000 * 3, 3, 24};
         // 24-bit float is refused, although 24-bit integer and 32-bit float stems are accepted
         // below.
         replaceBass(p, test::WAVBuilder().fmt(format).data(test::Bytes(48000 * 3, 0)).build());
     },
     bassWAVEN, bassWAVZH},
    // The manifest against its fingerprinted tables.
    {"TimecodeStartEdited",
     [](auto p) { manifest(p, [](json& m) { m["setlist"][0]["entry"]["timecodeStartFrame"] = 80000; }); },
     disagreesEN +
         "setlist.csv: timecode_start_frame of e1 is \"80000\" in show.json but \"90000\" in setlist.csv.",
     disagreesZH +
         "setlist.csv不符：e1的timecode_start_frame在show.json為「80000」，在setlist.csv為「90000」。"},
    {"SongTitleEdited", [](auto p) { manifest(p, [](json& m) { m["setlist"][0]["title"] = "Song B"; }); },
     disagreesEN + "setlist.csv: song of e1 is \"Song B\" in show.json but \"Song A\" in setlist.csv.",
     disagreesZH + "setlist.csv不符：e1的song在show.json為「Song B」，在setlist.csv為「Song A」。"},
    {"TitleWithNewline", [](auto p) { manifest(p, [](json& m) { m["setlist"][0]["title"] = "Song\nA"; }); },
     disagreesEN + "setlist.csv: song of e1 is \"Song␊A\" in show.json but \"Song A\" in setlist.csv.",
     disagreesZH + "setlist.csv不符：e1的song在show.json為「Song␊A」，在setlist.csv為「Song A」。"},
    {"EntryIDEdited", [](auto p) { manifest(p, [](json& m) { m["setlist"][0]["entry"]["id"] = "e2"; }); },
     disagreesEN + "setlist.csv: entry of e2 is \"e2\" in show.json but \"e1\" in setlist.csv.",
     disagreesZH + "setlist.csv不符：e2的entry在show.json為「e2」，在setlist.csv為「e1」。"},
    {"RevisionEdited",
     [](auto p) { manifest(p, [](json& m) { m["setlist"][0]["entry"]["revision"] = "v2"; }); },
     disagreesEN + "setlist.csv: revision of e1 is \"v2\" in show.json but \"v1\" in setlist.csv.",
     disagreesZH + "setlist.csv不符：e1的revision在show.json為「v2」，在setlist.csv為「v1」。"},
    {"PortsEdited", [](auto p) { manifest(p, [](json& m) { m["patch"][1]["ports"] = {4}; }); },
     disagreesEN + "patch.csv: ports of bass is \"4\" in show.json but \"3\" in patch.csv.",
     disagreesZH + "patch.csv不符：bass的ports在show.json為「4」，在patch.csv為「3」。"},
    {"DestinationEdited",
     [](auto p) { manifest(p, [](json& m) { m["patch"][1]["destination"] = "CONTROL"; }); },
     disagreesEN + "patch.csv: destination of bass is \"CONTROL\" in show.json but \"FOH\" in patch.csv.",
     disagreesZH + "patch.csv不符：bass的destination在show.json為「CONTROL」，在patch.csv為「FOH」。"},
    {"PatchRowAdded",
     [](auto p) {
         manifest(p, [](json& m) {
             // This LTC row is accepted when patch.csv gets the same row. Here only show.json
             // changes, so the row counts disagree, 4 against 3.
             m["patch"].push_back({{"role", "ltc"}, {"destination", "CONTROL"}, {"ports", {10}}});
         });
     },
     disagreesEN + "patch.csv: the number of rows is \"4\" in show.json but \"3\" in patch.csv.",
     disagreesZH + "patch.csv不符：列數在show.json為「4」，在patch.csv為「3」。"},
    {"CueMovedInTable",
     [](auto p) { test::editTable(p, "cues.csv", "\"24000\",\"90012\"", "\"24001\",\"90012\""); },
     disagreesEN + "cues.csv: show_sample of the cue \"Verse\" of e1 is \"24000\" in show.json but \"24001\" "
                   "in cues.csv.",
     disagreesZH +
         "cues.csv不符：e1的Cue「Verse」的show_sample在show.json為「24000」，在cues.csv為「24001」。"},
    {"CueTimecodeInTable", [](auto p) { test::editTable(p, "cues.csv", "\"90012\"", "\"90013\""); },
     disagreesEN + "cues.csv: timecode_frame of the cue \"Verse\" of e1 is \"90012\" in show.json but "
                   "\"90013\" in cues.csv.",
     disagreesZH +
         "cues.csv不符：e1的Cue「Verse」的timecode_frame在show.json為「90012」，在cues.csv為「90013」。"},
    {"CueOfAnotherEntry", [](auto p) { test::editTable(p, "cues.csv", "\"e1\"", "\"e9\""); },
     disagreesEN + "cues.csv: row 1 names the entry \"e9\", which show.json does not list.",
     disagreesZH + "cues.csv不符：第1列的項目「e9」不在show.json的歌單中。"},
    {"CueTableUnquoted", [](auto p) { test::editTable(p, "cues.csv", "\"e1\"", "e1"); },
     disagreesEN + "cues.csv: its content is not in the form of a package table.",
     disagreesZH + "cues.csv不符：內容不是演出包的表格格式。"},
    {"TableNotListed", [](auto p) { manifest(p, [](json& m) { m["media"].erase("setlist.csv"); }); },
     disagreesEN + "setlist.csv: show.json does not list it.",
     disagreesZH + "setlist.csv不符：show.json沒有列出這個表格。"},
    {"KeyTwice", [](auto p) { insertIntoManifest(p, "", "\"title\": \"Forged\","); },
     "\"{pkg}/show.json\" has the key \"title\" twice in one object.",
     "「{pkg}/show.json」的同一個物件中有兩個「title」鍵。"},
    {"NestedKeyTwice", [](auto p) { insertIntoManifest(p, "\"patch\"", "\"ports\": [4],"); },
     "\"{pkg}/show.json\" has the key \"ports\" twice in one object.",
     "「{pkg}/show.json」的同一個物件中有兩個「ports」鍵。"},
    {"WrongBlockAlign",
     [](auto p) {
         // A hand-built format with a block alignment of 4 for a mono 16-bit stem, refused with
         // the stem-format message.
         const WAVFormat format{1, 1, 48000, 48000 * 4, 4, 16};
         replaceBass(p, test::WAVBuilder().fmt(format).data(test::Bytes(48000 * 4, 0)).build());
     },
     bassWAVEN, bassWAVZH},
};

class DamagedPackage : public testing::TestWithParam<Damage> {};

// The same damaged copy is loaded twice, first in English and then in Chinese. The English scope
// closes before the Chinese one opens, and both messages have {pkg} replaced by the path given to
// the loader.
TEST_P(DamagedPackage, IsRefusedWithTheCheckMessageInBothLanguages) {
    TempDir folder;
    const auto package = copyOfPristine(folder);
    GetParam().apply(package);
    {
        test::ScopedLanguage en("en");
        EXPECT_EQ(test::loadFailure(package), naming(GetParam().english, package));
    }
    test::ScopedLanguage zh("zh");
    EXPECT_EQ(test::loadFailure(package), naming(GetParam().chinese, package));
}

// Each case's name becomes the test's suffix, such as
// EveryCheck/DamagedPackage.IsRefusedWithTheCheckMessageInBothLanguages/Schema2, so names must be
// valid identifiers.
INSTANTIATE_TEST_SUITE_P(EveryCheck, DamagedPackage, testing::ValuesIn(damages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PlaybackTimelineLoad, ReadsAnExportedPackageIntoClipsOnItsPorts) {
    const auto timeline = PlaybackTimeline::load(pristinePackage());
    // root is the canonical path, and packageID is the fingerprint of show.json itself.
    EXPECT_EQ(timeline.root, fs::canonical(pristinePackage()));
    EXPECT_EQ(timeline.packageID, fingerprint(pristinePackage() / "show.json"));
    EXPECT_EQ(timeline.rate(), 48000);
    EXPECT_EQ(timeline.frames(), 48000);
    // The highest port (click on 9) sets outputChannels to 9. Lanes are outputChannels + 2,
    // because the two FOH lanes follow the physical outputs: 9 + 2 = 11.
    EXPECT_EQ(timeline.outputChannels, 9);
    EXPECT_EQ(timeline.lanes(), 11);
    // Only the drums and bass stems become clips; the click is not among them.
    ASSERT_EQ(timeline.clips.size(), 2u);
    for (const auto& clip : timeline.clips) {
        // The role comes from the file name, for example drums from drums.wav.
        const auto role = clip.url.stem().string();
        EXPECT_EQ(clip.url, timeline.root / "Songs/e1" / (role + ".wav"));
        EXPECT_EQ(clip.from, 0);
        EXPECT_EQ(clip.until, 48000);
        EXPECT_TRUE(clip.foh);
        EXPECT_EQ(clip.audio.sampleCount, 48000u);
        const std::vector<std::int64_t> ports =
            role == "drums" ? std::vector<std::int64_t>{1, 2} : std::vector<std::int64_t>{3};
        EXPECT_EQ(clip.ports, ports) << role;
    }
}

TEST(PlaybackTimelineLoad, ReachesThePackageThroughALinkedFolderName) {
    TempDir folder;
    fs::create_directory_symlink(pristinePackage(), folder / "linked");
    const auto timeline = PlaybackTimeline::load(folder / "linked");
    // Loading through a symbolic link still reports the resolved package folder as root.
    EXPECT_EQ(timeline.root, fs::canonical(pristinePackage()));
}

// An edit the loader must still accept, so it carries no message.
struct Accepted {
    const char* name;
    std::function<void(const fs::path& package)> apply;
};

void PrintTo(const Accepted& accepted, std::ostream* out) { *out << accepted.name; }

// Edits of the manifest that change what its tables say are made to both.
const Accepted acceptedEdits[] = {
    {"Port256",
     [](auto p) {
         // 256 is the highest port accepted. The patch.csv cell is edited to match, so the tables
         // still agree with show.json.
         manifest(p, [](json& m) { m["patch"][2]["ports"] = {256}; });
         test::editTable(p, "patch.csv", "\"9\"", "\"256\"");
     }},
    {"SecondSongAtTheOverlap",
     [](auto p) {
         appendSecondEntry(p, 100, 0);
         // The added setlist.csv row matches appendSecondEntry(100, 0) field by field: start
         // 47900, end 95900, overlap 100, timecode 90000 and folder Songs/e1.
         test::editTable(p, "setlist.csv", "\"Songs/e1\"\r\n",
                         "\"Songs/e1\"\r\n\"2\",\"e2\",\"Song B\",\"v1\",\"47900\",\"95900\",\"100\","
                         "\"90000\",\"Songs/e1\"\r\n");
     }},
    {"LTCOnControl",
     [](auto p) {
         manifest(p, [](json& m) {
             m["patch"].push_back({{"role", "ltc"}, {"destination", "CONTROL"}, {"ports", {10}}});
         });
         // The LTC row goes after the click row, since patch.csv orders rows by first port and 10
         // follows 9.
         test::editTable(p, "patch.csv", "generated click.wav\"\r\n",
                         "generated click.wav\"\r\n\"ltc\",\"CONTROL\",\"10\",\"reference only\"\r\n");
     }},
    // The show's own title and timecode rate are in no table.
    {"ShowTitleWithNUL",
     [](auto p) { manifest(p, [](json& m) { m["title"] = std::string("Test\0Show", 9); }); }},
    {"TitleNeutralisedInTable",
     [](auto p) {
         // A title starting with "=" is stored with an apostrophe in every table that carries the
         // song's name, here setlist.csv and cues.csv.
         manifest(p, [](json& m) { m["setlist"][0]["title"] = "=Song A"; });
         test::editTable(p, "setlist.csv", "\"Song A\"", "\"'=Song A\"");
         test::editTable(p, "cues.csv", "\"Song A\"", "\"'=Song A\"");
     }},
    {"Int32Stem", [](auto p) { replaceBass(p, test::wavFile(test::pcmFormat(1, 48000, 32), 48000)); }},
    {"Int24Stem", [](auto p) { replaceBass(p, test::wavFile(test::pcmFormat(1, 48000, 24), 48000)); }},
    {"FloatStem", [](auto p) { replaceBass(p, test::wavFile(test::floatFormat(1, 48000), 48000)); }},
    {"UnknownKeysIgnored", [](auto p) { manifest(p, [](json& m) {
                                            // A top-level key the loader does not know is ignored.
                                            m["extra"] = {{"anything", 1}};
                                        }); }},
};

class AcceptedPackage : public testing::TestWithParam<Accepted> {};

TEST_P(AcceptedPackage, StillLoads) {
    TempDir folder;
    const auto package = copyOfPristine(folder);
    GetParam().apply(package);
    test::ScopedLanguage en("en");
    // A load that throws nothing returns "(loaded)".
    EXPECT_EQ(test::loadFailure(package), "(loaded)");
}

INSTANTIATE_TEST_SUITE_P(Edits, AcceptedPackage, testing::ValuesIn(acceptedEdits),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PlaybackTimelineLoad, Port256MakesLanes258) {
    TempDir folder;
    const auto package = copyOfPristine(folder);
    // Port 256 makes 256 physical outputs, and the two FOH lanes bring the total to 258.
    manifest(package, [](json& m) { m["patch"][2]["ports"] = {256}; });
    test::editTable(package, "patch.csv", "\"9\"", "\"256\"");
    EXPECT_EQ(PlaybackTimeline::load(package).lanes(), 258);
}

// Songs A (frames 0 to 1000) and B (from 900, overlapping A by 100), each with FOH stems and a
// stereo IEM stem on ports 5/6, exported for real.
TEST(PlaybackTimelineLoad, OverlappingSongsCutInEarClipsWhereTheNextSongBegins) {
    test::ShowFixture show;
    // keys is a stereo in-ear stem on 5/6 and ref is a control stem on 8. Neither is FOH, so only
    // bass feeds the front of house.
    show.worksheet["patch"].push_back({{"role", "keys"}, {"destination", "IEM"}, {"ports", {5, 6}}});
    show.worksheet["patch"].push_back({{"role", "ref"}, {"destination", "CONTROL"}, {"ports", {8}}});
    for (const char* id : {"a", "b"}) {
        const std::string folder = std::string("songs/") + id;
        auto revision = test::defaultRevision("v1", folder);
        revision["lengthFrames"] = 1000;
        show.addStem(folder, "bass.wav", test::pcmFormat(1, 48000, 16), 1000, std::nullopt, 1);
        show.addStem(folder, "keys.wav", test::pcmFormat(2, 48000, 16), 1000, std::nullopt, 2);
        show.addStem(folder, "ref.wav", test::pcmFormat(1, 48000, 16), 1000, std::nullopt, 3);
        if (id == std::string("a")) {
            // Song a replaces the fixture's first song's revision, while song b is added as a new
            // song.
            show.worksheet["songs"][0]["revisions"][0] = revision;
        } else {
            show.worksheet["songs"].push_back({{"id", "b"}, {"title", "Song B"}, {"revisions", {revision}}});
        }
    }
    // The second setlist entry overlaps the first by 100 frames.
    show.worksheet["setlist"].push_back({{"id", "e2"},
                                         {"song", "b"},
                                         {"revision", "v1"},
                                         {"overlapFrames", 100},
                                         {"timecodeStartFrame", 250}});
    TempDir folder;
    const auto timeline = PlaybackTimeline::load(test::exportPackage(show, folder));

    ASSERT_EQ(timeline.manifest.setlist.size(), 2u);
    // B starts at 1000 - 100 = 900, so the show lasts 900 + 1000 = 1900 frames.
    EXPECT_EQ(timeline.manifest.setlist[1].startFrame, 900);
    EXPECT_EQ(timeline.frames(), 1900);
    EXPECT_EQ(timeline.lanes(), 11);  // click on 9 is the highest port
    // Three stems in each of the two songs.
    ASSERT_EQ(timeline.clips.size(), 6u);
    for (const auto& clip : timeline.clips) {
        // Exported song folders are named by entry id, so song A's files sit under e1.
        const bool songA = clip.url.parent_path().filename() == "e1";
        const auto role = clip.url.stem().string();
        EXPECT_EQ(clip.from, songA ? 0 : 900) << clip.url;
        // A's in-ear clip stops where B begins; FOH and control clips play into the overlap.
        const std::int64_t until = songA ? (role == "keys" ? 900 : 1000) : 1900;
        EXPECT_EQ(clip.until, until) << clip.url;
        EXPECT_EQ(clip.foh, role == "bass") << clip.url;
        if (role == "keys") {
            EXPECT_EQ(clip.ports, (std::vector<std::int64_t>{5, 6}));
        }
    }
    // In the overlap the later song wins (950 is B), while 899 is still A. End frames are
    // exclusive, so 1900, like -1, lies outside every song.
    EXPECT_EQ(timeline.songIndex(950), 1u);
    EXPECT_EQ(timeline.songIndex(899), 0u);
    EXPECT_EQ(timeline.songIndex(0), 0u);
    EXPECT_EQ(timeline.songIndex(1899), 1u);
    EXPECT_EQ(timeline.songIndex(-1), std::nullopt);
    EXPECT_EQ(timeline.songIndex(1900), std::nullopt);
}

}  // namespace
}  // namespace oravi
