/*
 * Proves that patch.csv, setlist.csv and cues.csv say what show.json says. Each check builds a
 * TableCheck naming the package and table. It then reads the table through readTable, which
 * re-hashes the bytes against the manifest's digest and parses them as quoted CSV. The cells are
 * compared with values rebuilt from the manifest by the same PackageTables functions the writer
 * uses, passed through neutralised() so they match what a reader of the CSV gets back. The patch
 * and setlist are compared whole by sameRows; cue rows cannot be rebuilt from the manifest, so
 * checkCues derives each row's show sample and timecode from its own song_sample and the entry it
 * names.
 */
#include "package/ManifestTables.h"

#include <charconv>
#include <optional>
#include <string_view>
#include <vector>

#include "base/Fingerprint.h"
#include "base/GuardedFiles.h"
#include "base/Messages.h"
#include "base/VisibleText.h"
#include "package/PackageLayout.h"
#include "package/PackageTables.h"
#include "package/QuotedCSV.h"

namespace oravi {

namespace fs = std::filesystem;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// The tables of a 500-song show with many cues stay far below the manifest's own bound.
constexpr std::int64_t tableBound = 33554432;
// The text the expected side takes when a sum or product overflows, so such a cell is compared
// with this text rather than with a wrapped number.
const std::string noValue = "—";

// Holds the package path in visible form and the table's file name, so every failure names both in
// its bilingual message; it keeps no other state.
class TableCheck {
public:
    TableCheck(const fs::path& package, std::string table)
        : package_(visibleText(package.string())), table_(std::move(table)) {}

    // Throws a ShowError whose Chinese and English sentences both name the package, the table and
    // the given detail; code after a failing call never runs, which is why callers go on to
    // dereference what they just tested.
    [[noreturn]] void fail(const std::string& zh, const std::string& en) const {
        throw ShowError(
            uiText("演出包「" + package_ + "」與" + table_ + "不符：" + zh + "。",
                   "The show package \"" + package_ + "\" does not agree with " + table_ + ": " + en + "."));
    }

    // The fact (named in both languages) is `expected` by the manifest and `found` in the table.
    void same(const std::string& factZH, const std::string& factEN, const std::string& expected,
              const std::string& found) const {
        // The comparison is of the raw strings; visibleText is applied only to build the message
        // when they differ.
        if (expected == found) return;
        const auto a = visibleText(expected), b = visibleText(found);
        fail(factZH + "在show.json為「" + a + "」，在" + table_ + "為「" + b + "」",
             factEN + " is \"" + a + "\" in show.json but \"" + b + "\" in " + table_);
    }

    const std::string& table() const { return table_; }

private:
    std::string package_;
    std::string table_;
};

// Returns the parsed rows of the table named by check, header first. It fails if the verified
// files do not include the table, if the re-hashed bytes differ from the manifest's digest, or if
// the bytes do not parse as quoted CSV with at least one row; callers rely on that last rule to
// take front() without a test.
Rows readTable(const TableCheck& check, const ShowManifest& manifest,
               const std::map<std::string, fs::path>& verified) {
    const auto& name = check.table();
    const auto file = verified.find(name);
    if (file == verified.end()) check.fail("show.json沒有列出這個表格", "show.json does not list it");
    // The read is limited to tableBound through boundedFile.
    const auto bytes = boundedFile(file->second, tableBound);
    // Hashed again as read: the bytes compared are the fingerprinted ones even if the file was
    // replaced after its checksum was verified.
    StreamingSHA256 hash;
    hash.update(bytes.data(), bytes.size());
    require(hash.hexDigest() == manifest.media.at(name), [&] {
        return uiText(name + "驗證失敗，請重新匯出演出包。",
                      name + " failed its checksum. Export the show package again.");
    });
    auto rows = readQuotedCSV(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!rows || rows->empty())
        check.fail("內容不是演出包的表格格式", "its content is not in the form of a package table");
    return std::move(*rows);
}

// Joins cells with commas and no quoting, only to show a header row as one line in a message:
// {"role","ports"} gives "role,ports".
std::string joined(const std::vector<std::string>& cells) {
    std::string text;
    for (const auto& cell : cells) text += (text.empty() ? "" : ",") + cell;
    return text;
}

void sameHeader(const TableCheck& check, const std::vector<std::string>& expected,
                const std::vector<std::string>& found) {
    check.same("標題列", "the header row", joined(expected), joined(found));
}

// The table must hold `expected` (the manifest's rows, header first, before the writer's
// neutralising); each row is named by its `key` column as the manifest has it.
void sameRows(const TableCheck& check, const Rows& expected, const Rows& found, std::size_t key) {
    // Checks run in order: header, row count, then each row's field count and each of its cells,
    // so found[r] and found[r][c] are indexed only after the counts agreed; row counts exclude the
    // header, so three songs compare "3".
    sameHeader(check, expected.front(), found.front());
    check.same("列數", "the number of rows", std::to_string(expected.size() - 1),
               std::to_string(found.size() - 1));
    const auto& header = expected.front();
    for (std::size_t r = 1; r < expected.size(); ++r) {
        // The row's name in messages comes from the manifest side: the role for the patch (key 0)
        // or the entry id for the setlist (key 1).
        const auto& name = expected[r][key];
        check.same(name + "的欄位數", "the number of fields of " + name, std::to_string(header.size()),
                   std::to_string(found[r].size()));
        // Expected cells pass through neutralised() because the table holds them as csv() wrote
        // them, so a cell "-3" is compared as "'-3".
        for (std::size_t c = 0; c < header.size(); ++c)
            check.same(name + "的" + header[c], header[c] + " of " + name, neutralised(expected[r][c]),
                       found[r][c]);
    }
}

// Accepts only a non-empty run of decimal digits that fits in int64: "12" gives 12, while "",
// "12a", "-5", text out of range and text with a leading "+" give nullopt.
std::optional<std::int64_t> wholeNumber(const std::string& text) {
    std::int64_t value = 0;
    const auto* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || value < 0) return std::nullopt;
    return value;
}

// Adds without wrapping; on overflow returns noValue, which checkCues then expects in the table
// instead of a number.
std::string sum(std::int64_t a, std::int64_t b) {
    std::int64_t total = 0;
    return __builtin_add_overflow(a, b, &total) ? noValue : std::to_string(total);
}

void checkPatch(const ShowManifest& manifest, const std::map<std::string, fs::path>& verified,
                const fs::path& package) {
    // The manifest's patch rows are compared in the order they appear in show.json, each named by
    // its role in column 0.
    const TableCheck check(package, PackageLayout::patchTableFile);
    sameRows(check, patchRows(manifest.patch), readTable(check, manifest, verified), 0);
}

void checkSetlist(const ShowManifest& manifest, const std::map<std::string, fs::path>& verified,
                  const fs::path& package) {
    // Rebuilds from the manifest the ScheduledSong values that setlistRows needs, numbering songs
    // from 1 as the index column does.
    std::vector<ScheduledSong> songs;
    for (std::size_t i = 0; i < manifest.setlist.size(); ++i) {
        const auto& entry = manifest.setlist[i];
        ScheduledSong song;
        song.index = static_cast<std::int64_t>(i + 1);
        song.entry = entry.entry;
        song.title = entry.title;
        song.revisionTitle = entry.revisionTitle;
        song.startFrame = entry.startFrame;
        song.endFrame = entry.endFrame;
        song.folder = entry.folder;
        songs.push_back(std::move(song));
    }
    const TableCheck check(package, PackageLayout::setlistTableFile);
    sameRows(check, setlistRows(songs), readTable(check, manifest, verified), 1);
}

// Each cue row against the manifest's entry it names: the cue's own tick and song sample are not
// in the manifest, but where the entry places it is.
void checkCues(const ShowManifest& manifest, const std::map<std::string, fs::path>& verified,
               const fs::path& package) {
    const TableCheck check(package, PackageLayout::cuesTableFile);
    const auto rows = readTable(check, manifest, verified);
    // The header must equal cueHeader() exactly; the number of rows is not checked, since the
    // manifest lists no cues.
    const auto header = cueHeader();
    sameHeader(check, header, rows.front());
    std::map<std::string, const ShowManifest::Entry*> entries;
    // Keys are neutralised ids because column 0 holds the id as csv() wrote it; for a repeated
    // key, emplace keeps the first entry.
    for (const auto& entry : manifest.setlist) entries.emplace(neutralised(entry.id()), &entry);
    const auto fps = manifest.timecodeFPS;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const auto& row = rows[r];
        const auto number = std::to_string(r);
        // Each row's width is checked before any column is read, so row[0] to row[8] below are in
        // range.
        if (row.size() != header.size())
            check.fail("第" + number + "列有" + std::to_string(row.size()) + "個欄位",
                       "row " + number + " has " + std::to_string(row.size()) + " fields");
        const auto found = entries.find(row[0]);
        if (found == entries.end()) {
            const auto id = visibleText(row[0]);
            check.fail("第" + number + "列的項目「" + id + "」不在show.json的歌單中",
                       "row " + number + " names the entry \"" + id + "\", which show.json does not list");
        }
        const auto& entry = *found->second;
        // The cue label serves only to name the row in messages; neither it (column 3) nor the
        // tick (column 4) is compared.
        const auto cue = visibleText(row[3]);
        const auto factZH = [&](const std::string& column) {
            return entry.id() + "的Cue「" + cue + "」的" + column;
        };
        const auto factEN = [&](const std::string& column) {
            return column + " of the cue \"" + cue + "\" of " + entry.id();
        };
        const auto fact = [&](std::size_t column, const std::string& expected) {
            check.same(factZH(header[column]), factEN(header[column]), expected, row[column]);
        };
        // Columns 1 and 2 must carry the named entry's title and revision as csv() writes them.
        fact(1, neutralised(entry.title));
        fact(2, neutralised(entry.entry.revision));
        // song_sample is taken from the row as given and is the one input from which columns 6 to
        // 8 are derived.
        const auto songSample = wholeNumber(row[5]);
        if (!songSample) {
            const auto text = visibleText(row[5]);
            check.fail(factZH(header[5]) + "「" + text + "」不是整數",
                       factEN(header[5]) + " is not a whole number: \"" + text + "\"");
        }
        // show_sample must be song_sample plus the entry's start, as cueRows computes it: song
        // sample 48000 in a song starting at 960000 gives 1008000.
        fact(6, sum(*songSample, entry.startFrame));
        std::int64_t scaled = 0;
        // Repeats cueRows' timecode arithmetic with overflow and fps checks: song sample 48000 at
        // 25 fps and 48000 Hz, with a timecode start of 90000, gives 48000*25/48000 = 25, so
        // 90025.
        const bool fits = fps > 0 && !__builtin_mul_overflow(*songSample, fps, &scaled);
        const auto timecode =
            fits ? sum(entry.entry.timecodeStartFrame, scaled / manifest.sampleRate) : noValue;
        fact(7, timecode);
        // When the timecode could not be computed, the SMPTE cell must be noValue too; otherwise
        // 90025 at 25 fps must read "01:00:01:00".
        fact(8, timecode == noValue ? noValue : smpteNonDrop(std::stoll(timecode), fps));
    }
}

}  // namespace

// Patch first, then setlist, then cues; the first mismatch throws, so the later tables are not
// read after a failure.
void checkManifestTables(const ShowManifest& manifest, const std::map<std::string, fs::path>& verified,
                         const fs::path& package) {
    checkPatch(manifest, verified, package);
    checkSetlist(manifest, verified, package);
    checkCues(manifest, verified, package);
}

}  // namespace oravi
