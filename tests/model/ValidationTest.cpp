/*
 * Checks Velmora::validate against one valid project and many single edits of it. Each case gives
 * the message expected in Chinese and in English, or an empty text when the project must stay
 * valid. failure turns a thrown ShowError into its message. Only the first failing rule is
 * reported, so the cases also fix the order in which rules are checked, as the last case shows.
 */
#include <gtest/gtest.h>

#include <functional>

#include "base/Messages.h"
#include "model/Validation.h"
#include "support/Environment.h"

namespace oravi {
namespace {

using Destination = ShowProject::Destination;

// A project that passes every rule: a supported sample rate and frame rate, four roles on distinct
// ports, a mono click on IEM, and one song with one revision and one setlist entry pointing at
// both.
ShowProject validProject() {
    ShowProject project;
    project.title = "Tour";
    project.sampleRate = 48000;
    project.timecodeFPS = 30;
    // Each role sits on the destination the cases below expect; moving click, guide or ltc to
    // another destination makes validation fail.
    project.patch = {{"drums", Destination::foh, {1, 2}},
                     {"click", Destination::iem, {9}},
                     {"guide", Destination::iem, {10, 11}},
                     {"ltc", Destination::control, {16}}};
    ShowProject::Revision revision;
    revision.id = "v1";
    revision.title = "One";
    revision.folder = "songs/a";
    project.songs = {{"song-1_a", "A", {revision}}};
    project.setlist = {{"e1", "song-1_a", "v1", 0, 0}};
    return project;
}

// One case: its name, an edit of the valid project, and the expected Chinese and English messages.
struct Rule {
    const char* name;
    std::function<void(ShowProject&)> edit;
    std::string chinese;  // empty: the project stays valid
    std::string english;
};

class ValidationRule : public ::testing::TestWithParam<Rule> {};

// Returns the message of the ShowError that validate throws, or an empty string when it throws
// none. Any other exception escapes to the test.
std::string failure(const ShowProject& project) {
    try {
        Velmora::validate(project);
    } catch (const ShowError& error) {
        return error.message();
    }
    return "";
}

TEST_P(ValidationRule, FirstFailingRuleGivesItsMessageInBothLanguages) {
    auto project = validProject();
    GetParam().edit(project);
    {
        // The Chinese guard lives in this block, so it is gone before English is set.
        test::ScopedLanguage zh("zh");
        EXPECT_EQ(failure(project), GetParam().chinese);
    }
    test::ScopedLanguage en("en");
    EXPECT_EQ(failure(project), GetParam().english);
}

// Shared by every song ID case; each one fails with this message whatever the cause.
const std::string songIDs =
    "Song IDs must be unique and use only lowercase letters, digits, underscores or hyphens.";
const std::string songIDsZh = "歌曲ID須唯一，只能用英數小寫、底線或連字號。";
// Shared by the repeated-port and out-of-range cases.
const std::string ports = "Physical outputs must not repeat; ports run from 1 to 256.";
const std::string portsZh = "實體輸出不得重複，埠號須為1至256。";

// A revision with only an ID, for cases that need a second revision.
ShowProject::Revision revisionWithID(std::string id) {
    ShowProject::Revision revision;
    revision.id = std::move(id);
    return revision;
}

// The blank title mixes a space, a line break, a tab and the ideographic space U+3000, and all of
// them count as blank. A rate of 44000 and 29 fps are both refused. Guide on ports 2 and 10
// repeats drums' port 2, and ports 0 and 257 fall outside 1 to 256. Three ports or none fail,
// because a role needs one or two.
INSTANTIATE_TEST_SUITE_P(
    Rules, ValidationRule,
    ::testing::Values(
        Rule{"Valid", [](ShowProject&) {}, "", ""},
        Rule{"Schema", [](ShowProject& p) { p.schema = 2; }, "此工作單格式版本不支援。", "This worksheet format version is not supported."},
        Rule{"BlankTitle", [](ShowProject& p) { p.title = " \n\t\u3000"; }, "請填演出名稱。", "Enter the show name."},
        Rule{"SampleRate", [](ShowProject& p) { p.sampleRate = 44000; }, "取樣率須為44.1、48、88.2或96 kHz。",
             "The sample rate must be 44.1, 48, 88.2 or 96 kHz."},
        Rule{"FPS", [](ShowProject& p) { p.timecodeFPS = 29; }, "本版支援24、25、30 fps non-drop參照。",
             "This version supports 24, 25 and 30 fps non-drop references."},
        Rule{"NoSetlist", [](ShowProject& p) { p.setlist.clear(); }, "至少需要一首歌和一筆歌單項目。",
             "At least one song and one setlist entry are needed."},
        Rule{"FiveHundredPass", [](ShowProject& p) {
                 // 500 entries pass only when their IDs are distinct. The 501 case keeps duplicate
                 // IDs and still gets the count message, so the count is checked before setlist
                 // IDs.
                 p.setlist.assign(500, p.setlist[0]);
                 for (int i = 0; i < 500; ++i) p.setlist[i].id = "e" + std::to_string(i);
             }, "", ""},
        Rule{"FiveHundredOne", [](ShowProject& p) { p.setlist.assign(501, p.setlist[0]); }, "單一工作單最多500首。",
             "A worksheet holds at most 500 songs."},
        Rule{"SongIDCapital", [](ShowProject& p) { p.songs[0].id = "Song"; }, songIDsZh, songIDs},
        Rule{"SongIDSpace", [](ShowProject& p) { p.songs[0].id = "a b"; }, songIDsZh, songIDs},
        Rule{"SongIDNonASCII", [](ShowProject& p) { p.songs[0].id = "歌"; }, songIDsZh, songIDs},
        Rule{"SongIDEmpty", [](ShowProject& p) { p.songs[0].id = ""; }, songIDsZh, songIDs},
        Rule{"SongID65", [](ShowProject& p) { p.songs[0].id = std::string(65, 'a'); }, songIDsZh, songIDs},
        Rule{"SongID64", [](ShowProject& p) {
                 // 64 characters is the longest accepted song ID, and 65 fails. The setlist entry
                 // is renamed too, so it still points at the song.
                 p.songs[0].id = std::string(64, 'a');
                 p.setlist[0].song = p.songs[0].id;
             }, "", ""},
        Rule{"SongIDTwice", [](ShowProject& p) { p.songs.push_back(p.songs[0]); }, songIDsZh, songIDs},
        Rule{"SetlistID", [](ShowProject& p) { p.setlist[0].id = "E1"; }, "歌單ID須唯一，只能用英數小寫、底線或連字號。",
             "Setlist IDs must be unique and use only lowercase letters, digits, underscores or hyphens."},
        Rule{"RoleID", [](ShowProject& p) { p.patch[0].role = "Drums"; }, "輸出角色ID須唯一，只能用英數小寫、底線或連字號。",
             "Output role IDs must be unique and use only lowercase letters, digits, underscores or hyphens."},
        Rule{"PortTwice", [](ShowProject& p) { p.patch[2].ports = {2, 10}; }, portsZh, ports},
        Rule{"Port0", [](ShowProject& p) { p.patch[0].ports = {0}; }, portsZh, ports},
        Rule{"Port257", [](ShowProject& p) { p.patch[0].ports = {257}; }, portsZh, ports},
        Rule{"ThreePorts", [](ShowProject& p) { p.patch[0].ports = {1, 2, 3}; }, "drums須指定mono或stereo輸出。",
             "drums needs a mono or stereo output."},
        Rule{"NoPorts", [](ShowProject& p) { p.patch[0].ports = {}; }, "drums須指定mono或stereo輸出。",
             "drums needs a mono or stereo output."},
        Rule{"ClickStereo", [](ShowProject& p) { p.patch[1].ports = {9, 12}; }, "click須為mono。", "click must be mono."},
        Rule{"ClickToFOH", [](ShowProject& p) { p.patch[1].destination = Destination::foh; },
             "click必須與FOH音樂輸出隔離。", "click must be kept apart from the FOH music outputs."},
        Rule{"GuideToControl", [](ShowProject& p) { p.patch[2].destination = Destination::control; },
             "guide必須與FOH音樂輸出隔離。", "guide must be kept apart from the FOH music outputs."},
        Rule{"LTCToIEM", [](ShowProject& p) { p.patch[3].destination = Destination::iem; },
             "ltc必須與FOH音樂輸出隔離。", "ltc must be kept apart from the FOH music outputs."},
        Rule{"NoClick", [](ShowProject& p) { p.patch.erase(p.patch.begin() + 1); }, "請指定click的IEM輸出。",
             "Give the click an IEM output."},
        Rule{"EmptyPatch", [](ShowProject& p) { p.patch.clear(); }, "請指定click的IEM輸出。", "Give the click an IEM output."},
        Rule{"RevisionIDTwice", [](ShowProject& p) { p.songs[0].revisions.push_back(revisionWithID("v1")); },
             "song-1_a版本ID須唯一，只能用英數小寫、底線或連字號。",
             "song-1_a revision IDs must be unique and use only lowercase letters, digits, underscores or hyphens."},
        Rule{"NoRevision", [](ShowProject& p) { p.songs[0].revisions.clear(); }, "song-1_a缺少版本。",
             "song-1_a has no revision."},
        Rule{"RevisionOfAnotherSong", [](ShowProject& p) {
                 // v2 exists but belongs to song b, while e1 still names song-1_a, so that pair
                 // does not exist. In the timecode cases that follow, one day at 30 fps is 24 ×
                 // 3600 × 30 = 2592000 frames, so the last valid start is 2591999.
                 p.songs.push_back({"b", "B", {revisionWithID("v2")}});
                 p.setlist[0].revision = "v2";
             }, "e1指定了不存在的歌曲或版本。", "e1 points to a song or revision that does not exist."},
        Rule{"LastTimecodeFrame", [](ShowProject& p) { p.setlist[0].timecodeStartFrame = 2591999; }, "", ""},
        Rule{"OneDayOfTimecode", [](ShowProject& p) { p.setlist[0].timecodeStartFrame = 2592000; },
             "e1的交疊或timecode起點不合法。", "The overlap or timecode start of e1 is not valid."},
        Rule{"NegativeTimecode", [](ShowProject& p) { p.setlist[0].timecodeStartFrame = -1; },
             "e1的交疊或timecode起點不合法。", "The overlap or timecode start of e1 is not valid."},
        Rule{"NegativeOverlap", [](ShowProject& p) { p.setlist[0].overlapFrames = -1; },
             "e1的交疊或timecode起點不合法。", "The overlap or timecode start of e1 is not valid."},
        // Texts that are printed: a NUL would cut the line at it.
        Rule{"NULInShowTitle", [](ShowProject& p) { p.title = std::string("Opener\0", 7); },
             "演出名稱不得包含NUL字元。", "The show name must not contain a NUL character."},
        Rule{"NULInSongTitle", [](ShowProject& p) { p.songs[0].title = std::string("A\0B", 3); },
             "song-1_a的歌名不得包含NUL字元。", "The title of song-1_a must not contain a NUL character."},
        Rule{"NULInRevisionTitle", [](ShowProject& p) { p.songs[0].revisions[0].title = std::string("\0", 1); },
             "song-1_a版本v1的名稱不得包含NUL字元。", "The title of song-1_a revision v1 must not contain a NUL character."},
        Rule{"NULInCueName", [](ShowProject& p) { p.songs[0].revisions[0].cues = {{0, "Intro"}, {10, std::string("Out\0", 4)}}; },
             "song-1_a版本v1的Cue名稱不得包含NUL字元。",
             "The cue names of song-1_a revision v1 must not contain a NUL character."},
        Rule{"NULInStemName", [](ShowProject& p) {
                 // The length is given explicitly so the NUL stays inside the std::string instead
                 // of ending the literal.
                 p.songs[0].revisions[0].stems = std::map<std::string, ShowProject::Placement>{{std::string("a\0.wav", 6), {}}};
             }, "song-1_a版本v1的stem檔名或角色不得包含NUL字元。",
             "The stem names and roles of song-1_a revision v1 must not contain a NUL character."},
        Rule{"NULInStemRole", [](ShowProject& p) {
                 // A NUL in the role fails with the same message as one in the file name.
                 p.songs[0].revisions[0].stems = std::map<std::string, ShowProject::Placement>{{"a.wav", {std::string("drums\0", 6), {}}}};
             }, "song-1_a版本v1的stem檔名或角色不得包含NUL字元。",
             "The stem names and roles of song-1_a revision v1 must not contain a NUL character."},
        Rule{"SeveralBrokenFirstWins", [](ShowProject& p) {
                 // Two faults at once: the sample rate message wins over the missing click, so the
                 // rate is checked first.
                 p.sampleRate = 1;
                 p.patch.clear();
             }, "取樣率須為44.1、48、88.2或96 kHz。", "The sample rate must be 44.1, 48, 88.2 or 96 kHz."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace oravi
