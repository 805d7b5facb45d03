/*
 * Turns a show's patch, setlist and cues into the rows and CSV text of the package tables. Each
 * table has a row builder giving header-first string rows, and a table function that orders its
 * input where needed and hands those rows to csv(), which quotes every field and applies
 * neutralised(). Readers that compare tables with a manifest call the row builders and
 * neutralised() directly, so both sides use the same text. cueRows derives each cue's samples and
 * timecode frame from the song's clock and its place in the show.
 */
#include "package/PackageTables.h"

#include <algorithm>
#include <cstdio>

#include "base/UnicodeText.h"
#include "package/PackageLayout.h"

namespace oravi {

std::string neutralised(const std::string& field) {
    // The test looks at the trimmed text, but the whole original field follows the "'": " -3"
    // becomes "' -3", while "a-3" is left alone.
    const auto trimmed = unicode::trimmed(field);
    if (!trimmed.empty() &&
        (trimmed[0] == '=' || trimmed[0] == '+' || trimmed[0] == '-' || trimmed[0] == '@'))
        return "'" + field;
    return field;
}

std::string csv(const std::vector<std::vector<std::string>>& rows) {
    std::string text;
    for (const auto& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i > 0) text += ',';
            text += '"';
            // Quotes inside a field are doubled after neutralising, so a"b is written as "a""b".
            for (const char c : neutralised(row[i])) {
                if (c == '"') text += '"';
                text += c;
            }
            text += '"';
        }
        text += "\r\n";
    }
    return text;
}

std::vector<ShowProject::Patch> patchInPortOrder(const std::vector<ShowProject::Patch>& patch) {
    auto ordered = patch;
    // Rows without ports sort with key 0, ahead of any positive first port; stable_sort keeps rows
    // with equal keys in input order.
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
        return (a.ports.empty() ? 0 : a.ports.front()) < (b.ports.empty() ? 0 : b.ports.front());
    });
    return ordered;
}

std::vector<CueRow> cueRows(const ScheduledSong& song, const std::vector<ShowProject::Cue>& cues,
                            const SampleClock& clock, std::int64_t timecodeFPS) {
    auto ordered = cues;
    // Cues at the same tick are ordered by name, compared bytewise.
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.name < b.name;
    });
    std::vector<CueRow> rows;
    for (const auto& cue : ordered) {
        CueRow row;
        row.entry = song.entry.id;
        row.song = song.title;
        row.revision = song.entry.revision;
        row.label = cue.name;
        row.tick = cue.tick;
        // The song sample comes from the tempo clock; the show sample adds the song's start in the
        // show.
        row.songSample = clock.frameAt(cue.tick);
        row.showSample = row.songSample + song.startFrame;
        // Integer division truncates, so only whole timecode frames are added: 24000 samples at
        // 48000 Hz and 25 fps add 24000*25/48000 = 12.
        row.timecodeFrame =
            song.entry.timecodeStartFrame + (row.songSample * timecodeFPS) / clock.sampleRate();
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string smpteNonDrop(std::int64_t timecodeFrame, std::int64_t timecodeFPS) {
    // Whole seconds first, then hours, minutes within the hour, seconds within the minute and the
    // leftover frame: 90025 at 25 fps is 3601 s, giving "01:00:01:00". timecodeFPS must not be
    // zero.
    const auto s = timecodeFrame / timecodeFPS;
    char text[64];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                  static_cast<long long>(s / 60 - (s / 3600) * 60), static_cast<long long>(s % 60),
                  static_cast<long long>(timecodeFrame % timecodeFPS));
    return text;
}

std::string patchTable(const std::vector<ShowProject::Patch>& patch) {
    return csv(patchRows(patchInPortOrder(patch)));
}

std::vector<std::vector<std::string>> patchRows(const std::vector<ShowProject::Patch>& patch) {
    std::vector<std::vector<std::string>> rows{{"role", "destination", "ports", "source"}};
    for (const auto& row : patch) {
        std::string ports;
        for (const auto port : row.ports) {
            if (!ports.empty()) ports += '/';
            ports += std::to_string(port);
        }
        // The source column says how the role's audio is obtained: the LTC role and the click role
        // get fixed texts, and every other role gets "stem by role".
        const auto source = row.role == PackageLayout::ltcRole ? std::string("reference only")
                            : row.role == PackageLayout::clickRole
                                ? "generated " + PackageLayout::clickFileName()
                                : std::string("stem by role");
        rows.push_back({row.role, rawValue(row.destination), ports, source});
    }
    return rows;
}

std::string setlistTable(const std::vector<ScheduledSong>& songs) { return csv(setlistRows(songs)); }

std::vector<std::vector<std::string>> setlistRows(const std::vector<ScheduledSong>& songs) {
    std::vector<std::vector<std::string>> rows{{"index", "entry", "song", "revision", "start_sample",
                                                "end_sample", "overlap_samples", "timecode_start_frame",
                                                "folder"}};
    // The id, revision, overlap and timecode start come from song.entry; the index, title, frames
    // and folder come from the scheduled song itself.
    for (const auto& song : songs)
        rows.push_back({std::to_string(song.index), song.entry.id, song.title, song.entry.revision,
                        std::to_string(song.startFrame), std::to_string(song.endFrame),
                        std::to_string(song.entry.overlapFrames),
                        std::to_string(song.entry.timecodeStartFrame), song.folder});
    return rows;
}

std::vector<std::string> cueHeader() {
    return {"entry",       "song",        "revision",       "cue",           "tick",
            "song_sample", "show_sample", "timecode_frame", "smpte_non_drop"};
}

std::string cueTable(std::vector<CueRow> rows, std::int64_t timecodeFPS) {
    // Entries and labels are compared in NFC form, so differently composed forms of one text
    // compare equal, while the rows keep their original text.
    std::stable_sort(rows.begin(), rows.end(), [](const CueRow& a, const CueRow& b) {
        if (a.showSample != b.showSample) return a.showSample < b.showSample;
        const auto entryA = unicode::nfc(a.entry), entryB = unicode::nfc(b.entry);
        if (entryA != entryB) return entryA < entryB;
        return unicode::nfc(a.label) < unicode::nfc(b.label);
    });
    std::vector<std::vector<std::string>> table{cueHeader()};
    for (const auto& row : rows)
        table.push_back({row.entry, row.song, row.revision, row.label, std::to_string(row.tick),
                         std::to_string(row.songSample), std::to_string(row.showSample),
                         std::to_string(row.timecodeFrame), smpteNonDrop(row.timecodeFrame, timecodeFPS)});
    return csv(table);
}

}  // namespace oravi
