/*
 * Checks a decoded worksheet against the show rules in a fixed order: format version, title,
 * rates, counts, the IDs of songs, setlist entries and output roles, then the patch, each song's
 * revisions, the setlist's references and timecode, and NUL characters in text last. Each check
 * goes through require, and the first one that fails ends validation with its message in both
 * languages.
 */
#include "model/Validation.h"

#include <set>

#include "base/Messages.h"
#include "base/UnicodeText.h"
#include "model/ShowRules.h"

namespace oravi::Velmora {

namespace {

struct LabelPair {
    std::string zh;
    std::string en;
};

bool isIDByte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

void checkIDs(const std::vector<std::string>& ids, const LabelPair& label) {
    const auto message = [&] {
        return uiText(
            label.zh + "ID須唯一，只能用英數小寫、底線或連字號。",
            label.en + " IDs must be unique and use only lowercase letters, digits, underscores or hyphens.");
    };
    for (const auto& id : ids) {
        // An ID has 1 to 64 bytes. Because each byte is checked as unsigned char, any byte of a
        // non-ASCII UTF-8 character fails isIDByte.
        require(!id.empty() && id.size() <= 64, message);
        for (const unsigned char c : id) require(isIDByte(c), message);
    }
    // Uniqueness compares the number of distinct IDs with the total: for ["a", "b", "a"] there are
    // 2 distinct out of 3, so the check fails.
    const std::set<std::string> distinct(ids.begin(), ids.end());
    require(distinct.size() == ids.size(), message);
}

template <class T, class Field>
std::vector<std::string> idsOf(const std::vector<T>& items, Field field) {
    std::vector<std::string> ids;
    ids.reserve(items.size());
    // field is a pointer to a std::string member, which lets one helper collect song IDs, setlist
    // IDs and patch roles.
    for (const auto& item : items) ids.push_back(item.*field);
    return ids;
}

bool isOneOf(std::int64_t value, std::initializer_list<std::int64_t> allowed) {
    for (const auto candidate : allowed)
        if (value == candidate) return true;
    return false;
}

void checkPatch(const ShowProject& project) {
    std::set<std::int64_t> ports;
    bool portsValid = true;
    for (const auto& row : project.patch)
        for (const auto port : row.ports)
            portsValid = portsValid && port >= 1 && port <= 256 && ports.insert(port).second;
    require(portsValid, "實體輸出不得重複，埠號須為1至256。",
            "Physical outputs must not repeat; ports run from 1 to 256.");

    for (const auto& row : project.patch) {
        const auto& role = row.role;
        require(ShowRules::isMonoOrStereo(row.ports.size()), [&] {
            return uiText(role + "須指定mono或stereo輸出。", role + " needs a mono or stereo output.");
        });
        require(ShowRules::routesSafely(role, row.destination), [&] {
            return uiText(role + "必須與FOH音樂輸出隔離。",
                          role + " must be kept apart from the FOH music outputs.");
        });
        // Reserved roles (click and ltc) must use exactly one port. This runs after the
        // mono-or-stereo check, so a two-port click fails here.
        require(!ShowRules::isReservedRole(role) || row.ports.size() == 1,
                [&] { return uiText(role + "須為mono。", role + " must be mono."); });
    }
    bool hasClick = false;
    // Only a row named click is required. routesSafely above has already forced that row to IEM,
    // which is why the message asks for an IEM output.
    for (const auto& row : project.patch) hasClick = hasClick || row.role == ShowRules::clickRole;
    require(hasClick, "請指定click的IEM輸出。", "Give the click an IEM output.");
}

bool hasNUL(const std::string& text) { return text.find('\0') != std::string::npos; }

// Titles, cue names and stem settings are printed and written into tables; a NUL would cut every
// line that shows them. Paths are refused by the relative-path rule.
void checkNoNUL(const ShowProject& project) {
    require(!hasNUL(project.title),
            uiText("演出名稱不得包含NUL字元。", "The show name must not contain a NUL character."));
    for (const auto& song : project.songs) {
        require(!hasNUL(song.title),
                uiText(song.id + "的歌名不得包含NUL字元。",
                       "The title of " + song.id + " must not contain a NUL character."));
        for (const auto& revision : song.revisions) {
            const auto zh = song.id + "版本" + revision.id;
            const auto en = song.id + " revision " + revision.id;
            require(!hasNUL(revision.title),
                    uiText(zh + "的名稱不得包含NUL字元。",
                           "The title of " + en + " must not contain a NUL character."));
            for (const auto& cue : revision.cues)
                require(!hasNUL(cue.name),
                        uiText(zh + "的Cue名稱不得包含NUL字元。",
                               "The cue names of " + en + " must not contain a NUL character."));
            if (!revision.stems) continue;
            for (const auto& [name, placement] : *revision.stems)
                require(!hasNUL(name) && !hasNUL(placement.role.value_or("")),
                        uiText(zh + "的stem檔名或角色不得包含NUL字元。",
                               "The stem names and roles of " + en + " must not contain a NUL character."));
        }
    }
}

}  // namespace

void validate(const ShowProject& project) {
    require(project.schema == 1, "此工作單格式版本不支援。",
            "This worksheet format version is not supported.");
    require(!unicode::trimmed(project.title).empty(), "請填演出名稱。", "Enter the show name.");
    require(ShowRules::isAllowedSampleRate(project.sampleRate), [] {
        return uiText("取樣率須為" + ShowRules::allowedSampleRatesText() + "。",
                      "The sample rate must be " + ShowRules::allowedSampleRatesText() + ".");
    });
    // Only these whole frame rates are accepted.
    require(isOneOf(project.timecodeFPS, {24, 25, 30}), "本版支援24、25、30 fps non-drop參照。",
            "This version supports 24, 25 and 30 fps non-drop references.");
    require(!project.songs.empty() && !project.setlist.empty(), "至少需要一首歌和一筆歌單項目。",
            "At least one song and one setlist entry are needed.");
    require(
        project.songs.size() <= ShowRules::mostSongs && project.setlist.size() <= ShowRules::mostSongs, [] {
            const auto most = std::to_string(ShowRules::mostSongs);
            return uiText("單一工作單最多" + most + "首。", "A worksheet holds at most " + most + " songs.");
        });
    // Patch rows are identified by role, so each role may appear only once and follows the same
    // spelling rules as IDs.
    checkIDs(idsOf(project.songs, &ShowProject::Song::id), {"歌曲", "Song"});
    checkIDs(idsOf(project.setlist, &ShowProject::SetEntry::id), {"歌單", "Setlist"});
    checkIDs(idsOf(project.patch, &ShowProject::Patch::role), {"輸出角色", "Output role"});
    checkPatch(project);

    for (const auto& song : project.songs) {
        // Revision IDs need to be unique only within their song, and the label names the song. An
        // empty revision list passes this check and is caught by the next require.
        checkIDs(idsOf(song.revisions, &ShowProject::Revision::id),
                 {song.id + "版本", song.id + " revision"});
        require(!song.revisions.empty(),
                [&] { return uiText(song.id + "缺少版本。", song.id + " has no revision."); });
    }
    for (const auto& entry : project.setlist) {
        bool found = false;
        // An entry must name a song and one of that song's revisions. Song IDs were proven unique
        // above, so at most one song matches.
        for (const auto& song : project.songs)
            if (song.id == entry.song)
                for (const auto& revision : song.revisions) found = found || revision.id == entry.revision;
        require(found, [&] {
            return uiText(entry.id + "指定了不存在的歌曲或版本。",
                          entry.id + " points to a song or revision that does not exist.");
        });
        // timecodeStartFrame counts timecode frames within 24 hours. At 25 fps it must be below 25
        // × 86400 = 2,160,000.
        require(entry.overlapFrames >= 0 && entry.timecodeStartFrame >= 0 &&
                    entry.timecodeStartFrame < project.timecodeFPS * 86400,
                [&] {
                    return uiText(entry.id + "的交疊或timecode起點不合法。",
                                  "The overlap or timecode start of " + entry.id + " is not valid.");
                });
    }
    // The NUL check comes after the ID checks, so its messages can quote IDs already known to be
    // plain ASCII.
    checkNoNUL(project);
}

}  // namespace oravi::Velmora
