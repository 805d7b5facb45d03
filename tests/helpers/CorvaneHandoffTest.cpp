// Our handoff tool, run as a program on exported packages: what it writes, what it prints and
// what it refuses.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "base/Fingerprint.h"
#include "base/GuardedFiles.h"
#include "daw/HandoffPackages.h"
#include "helpers/DemoPackage.h"
#include "helpers/ExpectedHandoff.h"
#include "package/PackageTables.h"
#include "package/PlaybackTimeline.h"
#include "package/ShowManifest.h"
#include "support/Environment.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"
#include "tempo/TempoMap.h"

namespace oravi {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::readFile;
using test::TempDir;

// The exact text printed under proToolsMessage whenever that target is asked for.
const std::string proToolsNote =
    "No AAF was made for Pro Tools. The WAV files in Audio and the MIDI files in Tempo can still be "
    "imported.";

// Runs the program on the two test packages and writes into place/Handoff, which exists before a
// run only where a test creates it.
struct CorvaneHandoff : ::testing::Test {
    test::HandoffPackages packages;
    TempDir place;
    fs::path out = place / "Handoff";

    test::ProgramResult corvane(std::vector<std::string> arguments) {
        // ORAVI_SHOW_LANG asks for English, so messages compare with English text.
        return test::runProgram(test::corvaneProgram(), arguments, {{"ORAVI_SHOW_LANG", "en"}});
    }
    test::ProgramResult handOver(const std::string& targets, const fs::path& package) {
        return corvane({package.string(), out.string(), "--targets", targets});
    }

    // Every file under out as a path relative to it, with directories left out; an empty set when
    // out does not exist.
    std::set<std::string> written() const {
        std::set<std::string> files;
        if (!fs::exists(out)) return files;
        // Without follow_directory_symlink the iterator does not descend into linked folders.
        for (const auto& item : fs::recursive_directory_iterator(out))
            if (!item.is_directory()) files.insert(fs::relative(item.path(), out).string());
        return files;
    }
};

// stat follows symbolic links, so a link reports its target's inode. A failed stat is reported and
// yields the zeroed field.
ino_t inode(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_ino;
}

TEST_F(CorvaneHandoff, HandsOverEveryRoleOfEverySongAsCopiesBesideTempoMarkersReadmeAndProject) {
    // show.json is read first, so the check at the end can show the handoff left it unchanged.
    const auto manifest = readFile(packages.first() / "show.json");
    // All five targets at once; the printed JSON names the project, counts two songs and carries
    // the note.
    const auto result = handOver("live,cubase,nuendo,reaper,protools", packages.first());
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(json::parse(result.out), (json{{"output", (out / "Test Show.dawproject").string()},
                                             {"songs", 2},
                                             {"proToolsMessage", proToolsNote}}));
    // Exactly these files: per-song audio copies, tempo MIDI files, the markers table, the README
    // and both projects.
    EXPECT_EQ(written(),
              (std::set<std::string>{"Audio/e1/bass.wav", "Audio/e1/click.wav", "Audio/e1/drums.wav",
                                     "Audio/e2/bass.wav", "Audio/e2/click.wav", "Audio/e2/drums.wav",
                                     "Audio/e2/keys.wav", "Markers.csv", "README.txt", "Show.RPP",
                                     "Tempo/e1.mid", "Tempo/e2.mid", "Test Show.dawproject"}));
    for (const auto& file : written()) {
        if (file.rfind("Audio/", 0) != 0) continue;  // the package has no timecode row, so no ltc.wav
        // Maps Audio/e1/bass.wav to Songs/e1/bass.wav in the package.
        const auto source = packages.first() / "Songs" / fs::path(file).lexically_relative("Audio");
        // A copy of its own: a DAW that edits it in place leaves the package alone.
        EXPECT_NE(inode(out / file), inode(source)) << file << " shares its bytes with the package";
        // The copy holds the same bytes as the package's file.
        EXPECT_EQ(fingerprint(out / file), fingerprint(source)) << file;
    }
    EXPECT_NE(readFile(out / "README.txt")
                  .find("What each DAW received\n"
                        "  Ableton Live: the files to import by hand (no Live set)\n"
                        "  Cubase / Nuendo 14+: Test Show.dawproject\n"
                        "  Nuendo 12: the files to import by hand (no AAF)\n"
                        "  REAPER: Show.RPP\n"
                        "  Pro Tools: the files to import by hand (no AAF or session)\n"),
              std::string::npos);
    EXPECT_EQ(readFile(out / "README.txt").find("ltc.wav"), std::string::npos);  // no timecode row, no LTC
    // The package stays as it was and still loads.
    EXPECT_EQ(readFile(packages.first() / "show.json"), manifest);
    // Loading the package again shows the handoff left it loadable.
    EXPECT_NO_THROW(PlaybackTimeline::load(packages.first()));
}

// One --targets value and the optional outputs it must produce: the RPP project, the printed note
// and the README sections.
struct TargetCase {
    const char* name;
    std::string targets;
    bool project;
    bool proTools;
    std::vector<std::string> sections;  // README headings that must appear; the others must not
};

// Makes gtest print a case by its name.
void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.name; }

class CorvaneHandoffTargets : public CorvaneHandoff, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(CorvaneHandoffTargets, MakeTheProjectAndTheNoteOnlyWhenAskedFor) {
    const auto& c = GetParam();
    const auto result = handOver(c.targets, packages.first());
    ASSERT_EQ(result.status, 0) << result.err;
    const auto printed = json::parse(result.out);
    // The note is printed only when its target is named.
    EXPECT_EQ(printed.contains("proToolsMessage"), c.proTools);
    EXPECT_EQ(fs::exists(out / "Show.RPP"), c.project);
    const auto readme = readFile(out / "README.txt");
    // Each heading is matched with its surrounding line feeds, so a name that only appears inside
    // a sentence does not count.
    for (const std::string heading : {"\nAbleton Live\n", "\nCubase / Nuendo 14 and later\n", "\nNuendo 12\n",
                                      "\nREAPER\n", "\nPro Tools\n"}) {
        const bool wanted = std::find(c.sections.begin(), c.sections.end(), heading) != c.sections.end();
        EXPECT_EQ(readme.find(heading) != std::string::npos, wanted) << heading;
    }
}

// RepeatedTarget shows that a target named twice is accepted and gets one section.
INSTANTIATE_TEST_SUITE_P(
    Cases, CorvaneHandoffTargets,
    ::testing::Values(
        TargetCase{"Reaper", "reaper", true, false, {"\nREAPER\n"}},
        TargetCase{"ProTools", "protools", false, true, {"\nPro Tools\n"}},
        TargetCase{"LiveAndNuendo", "live,nuendo", false, false, {"\nAbleton Live\n", "\nNuendo 12\n"}},
        TargetCase{"RepeatedTarget", "cubase,cubase", false, false, {"\nCubase / Nuendo 14 and later\n"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The meta events of a Type 0 file with only meta events, as (tick, type, data).
struct Meta {
    std::int64_t tick;
    int type;
    std::string data;
    bool operator==(const Meta&) const = default;
};

// Parses a Standard MIDI File whose single track holds only meta events. The first check wants
// MThd with length 6, format 0 and one track; the two division bytes are copied from the file
// itself, so any division passes.
std::vector<Meta> metaEvents(const std::string& file) {
    EXPECT_EQ(file.substr(0, 14), std::string("MThd\0\0\0\x06\0\0\0\x01", 12) + file.substr(12, 2));
    // 14 bytes of MThd chunk plus the 8-byte MTrk header.
    std::size_t at = 22;  // past the header and the track's chunk header
    // Reads a variable-length quantity: seven bits per byte, most significant first, with the high
    // bit set while more bytes follow; 0x87 0x40 gives 7 × 128 + 64 = 960.
    const auto variable = [&] {
        std::int64_t value = 0;
        while (true) {
            const auto byte = static_cast<std::uint8_t>(file.at(at++));
            value = value * 128 + (byte & 0x7f);
            if (!(byte & 0x80)) return value;
        }
    };
    std::vector<Meta> events;
    std::int64_t tick = 0;
    while (at < file.size()) {
        // Delta times add up to an absolute tick.
        tick += variable();
        // Every event must start with the 0xff meta status; a channel event or running status
        // fails here.
        EXPECT_EQ(static_cast<std::uint8_t>(file.at(at++)), 0xff);
        const int type = static_cast<std::uint8_t>(file.at(at++));
        const auto length = static_cast<std::size_t>(variable());
        events.push_back({tick, type, file.substr(at, length)});
        at += length;
    }
    return events;
}

// Events of one meta type, in their order.
std::vector<Meta> only(const std::vector<Meta>& events, int type) {
    std::vector<Meta> kept;
    for (const auto& event : events)
        if (event.type == type) kept.push_back(event);
    return kept;
}

TEST_F(CorvaneHandoff, TempoFilesCarryTheSongsTempoMapWithItsCuesAsMarkers) {
    ASSERT_EQ(handOver("live", packages.first()).status, 0);
    // Per song: its entry id, its marker events and the tick just past its last one.
    struct Expected {
        std::string entry;
        std::vector<Meta> markers;
        std::int64_t end;  // just past the song's last tick
    };
    for (const auto& song : {Expected{"e1", {{0, 6, "Intro"}, {960, 6, "=Drop"}}, 1920},
                             Expected{"e2", {{1920, 6, "Say \"Hi\""}, {2400, 6, "Outro"}}, 2880}}) {
        const auto midi = readFile(out / "Tempo" / (song.entry + ".mid"));
        const auto packaged =
            json::parse(readFile(packages.first() / "Songs" / song.entry / "tempo.json")).get<TempoMap>();
        // The file read back through readSMF must equal the map stored in the package's
        // tempo.json.
        EXPECT_EQ(TempoMap::readSMF(std::vector<std::uint8_t>(midi.begin(), midi.end())), packaged)
            << song.entry;
        const auto events = metaEvents(midi);
        // Type 6 marker events carry the cue labels at their ticks, quotes and all.
        EXPECT_EQ(only(events, 0x06), song.markers) << song.entry;
        ASSERT_FALSE(events.empty());
        // The track closes with an end-of-track event, type 0x2f with no data, at the song's end
        // tick.
        EXPECT_EQ(events.back(), (Meta{song.end, 0x2f, ""})) << song.entry;
    }
}

TEST_F(CorvaneHandoff, MarkersTableHasEveryCueAtItsShowSampleAndTimecode) {
    ASSERT_EQ(handOver("cubase", packages.first()).status, 0);
    // Song B's show samples add its 43200-frame show start (0.9 s at 48000) to its song samples:
    // 48000 + 43200 = 91200, which is 91200 / 48000 = 1.9 s.
    EXPECT_EQ(
        readFile(out / "Markers.csv"),
        csv({{"entry", "song", "cue", "tick", "song_sample", "show_sample", "show_seconds", "smpte_non_drop"},
             {"e1", "Song A", "Intro", "0", "0", "0", "0", "00:00:00:00"},
             {"e1", "Song A", "=Drop", "960", "24000", "24000", "0.5", "00:00:00:12"},
             {"e2", "Song B", "Say \"Hi\"", "1920", "48000", "91200", "1.9", "01:00:01:00"},
             {"e2", "Song B", "Outro", "2400", "72000", "115200", "2.4", "01:00:01:12"}}));
}

// A REAPER project reduced to what the handoff promises: tracks with their sends and items.
struct Item {
    // The values as written after each keyword, quotes included.
    std::string position, length, file;
    bool operator==(const Item&) const = default;
};
struct Track {
    std::string name;
    std::vector<std::string> sends;  // HWOUT lines
    std::vector<Item> items;
    // Cleared by a MAINSEND 0 0 line.
    bool mainSend = true;
};
struct Project {
    std::vector<std::string> lines;  // all lines, trimmed
    std::vector<Track> tracks;
    int depth = 0;  // 0 when every "<" has its ">"
};

// The text after the key and the space that follows it: value("NAME x", "NAME") is "x".
std::string value(const std::string& line, const std::string& key) { return line.substr(key.size() + 1); }

// Reads the project line by line and tracks the nesting depth. A <TRACK line starts a track, and
// each later line belongs to that track until the next <TRACK.
Project parseProject(const std::string& text) {
    Project project;
    std::stringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // Only leading spaces are trimmed.
        line = line.substr(line.find_first_not_of(' '));
        project.lines.push_back(line);
        // A line starting with < opens a block and a lone > closes one.
        if (line[0] == '<') ++project.depth;
        if (line == ">") --project.depth;
        if (line == "<TRACK") project.tracks.emplace_back();
        // Lines before the first track count only toward lines and depth.
        if (project.tracks.empty()) continue;
        auto& track = project.tracks.back();
        // NAME is taken only at depth 2, directly inside the track, so a deeper block's name does
        // not replace it.
        if (line.rfind("NAME ", 0) == 0 && project.depth == 2) track.name = value(line, "NAME");
        if (line.rfind("HWOUT ", 0) == 0) track.sends.push_back(line);
        if (line == "MAINSEND 0 0") track.mainSend = false;
        if (line == "<ITEM") track.items.emplace_back();
        // POSITION, LENGTH and FILE go to the current track's latest item.
        if (line.rfind("POSITION ", 0) == 0) track.items.back().position = value(line, "POSITION");
        if (line.rfind("LENGTH ", 0) == 0) track.items.back().length = value(line, "LENGTH");
        if (line.rfind("FILE ", 0) == 0) track.items.back().file = value(line, "FILE");
    }
    return project;
}

// Whether some trimmed line equals line exactly.
bool has(const Project& project, const std::string& line) {
    return std::find(project.lines.begin(), project.lines.end(), line) != project.lines.end();
}

TEST_F(CorvaneHandoff, ReaperProjectRoutesEachRoleToItsOutputsAndPlacesEveryFileAtItsShowStart) {
    ASSERT_EQ(handOver("reaper", packages.first()).status, 0);
    const auto project = parseProject(readFile(out / "Show.RPP"));
    EXPECT_EQ(project.lines.front().rfind("<REAPER_PROJECT ", 0), 0u);
    // A depth back at 0 means every opened block was closed.
    EXPECT_EQ(project.depth, 0);
    EXPECT_TRUE(has(project, "SAMPLERATE 48000 0 0"));

    // Song B overlaps Song A, so drums and bass have a second track each, routed alike.
    ASSERT_EQ(project.tracks.size(), 6u);
    // The tracks are expected in this order: drums and bass, each followed by its second track,
    // then keys and click.
    const auto& [drums, drums2, bass, bass2, keys, click] =
        std::tie(project.tracks[0], project.tracks[1], project.tracks[2], project.tracks[3],
                 project.tracks[4], project.tracks[5]);
    EXPECT_EQ(drums.name, "\"drums\"");
    EXPECT_EQ(drums2.name, "\"drums 2\"");
    EXPECT_EQ(bass.name, "\"bass\"");
    EXPECT_EQ(bass2.name, "\"bass 2\"");
    EXPECT_EQ(keys.name, "\"keys\"");
    EXPECT_EQ(click.name, "\"click\"");
    EXPECT_EQ(drums2.sends, drums.sends);
    EXPECT_EQ(bass2.sends, bass.sends);
    for (const auto& track : project.tracks)
        EXPECT_FALSE(track.mainSend) << track.name << " also plays into the master";
    // Outputs count from 0; 1024 marks a mono send (output) and a single track channel (source).
    EXPECT_EQ(drums.sends, std::vector<std::string>{"HWOUT 0 0 1 0 0 0 0 -1:U -1"});         // stereo 1/2
    EXPECT_EQ(bass.sends, std::vector<std::string>{"HWOUT 1026 0 1 0 0 0 1024 -1:U -1"});    // mono 3
    EXPECT_EQ(keys.sends, (std::vector<std::string>{"HWOUT 1028 0 1 0 0 0 1024 -1:U -1",     // left to 5
                                                    "HWOUT 1030 0 1 0 0 0 1025 -1:U -1"}));  // right to 7
    EXPECT_EQ(click.sends, std::vector<std::string>{"HWOUT 1032 0 1 0 0 0 1024 -1:U -1"});   // mono 9

    // Song B starts 0.9 s into the show (4800 frames of overlap); in-ear audio stops where it starts.
    EXPECT_EQ(drums.items, (std::vector<Item>{{"0", "1", "\"Audio/e1/drums.wav\""}}));
    EXPECT_EQ(drums2.items, (std::vector<Item>{{"0.9", "2", "\"Audio/e2/drums.wav\""}}));
    EXPECT_EQ(bass.items, (std::vector<Item>{{"0", "1", "\"Audio/e1/bass.wav\""}}));
    EXPECT_EQ(bass2.items, (std::vector<Item>{{"0.9", "2", "\"Audio/e2/bass.wav\""}}));
    EXPECT_EQ(keys.items, (std::vector<Item>{{"0.9", "2", "\"Audio/e2/keys.wav\""}}));
    EXPECT_EQ(click.items, (std::vector<Item>{{"0", "0.9", "\"Audio/e1/click.wav\""},
                                              {"0.9", "2", "\"Audio/e2/click.wav\""}}));
    // Each item's file, without its quotes, exists under out.
    for (const auto& track : project.tracks)
        for (const auto& item : track.items)
            EXPECT_TRUE(fs::is_regular_file(out / item.file.substr(1, item.file.size() - 2))) << item.file;

    // Cues as markers (a name with double quotes is quoted with single ones), songs as regions.
    for (const std::string marker :
         {"MARKER 1 0 \"Intro\" 0", "MARKER 2 0.5 \"=Drop\" 0", "MARKER 3 1.9 'Say \"Hi\"' 0",
          "MARKER 4 2.4 \"Outro\" 0", "MARKER 1 0 \"Song A\" 1", "MARKER 1 1 \"\" 1",
          "MARKER 2 0.9 \"Song B\" 1", "MARKER 2 2.9 \"\" 1"})
        EXPECT_TRUE(has(project, marker)) << marker;

    // Tempo and meter (numerator + denominator × 65536) of each song at its show time. Song A
    // lasts 1.8 quarters before Song B starts: less than a bar, so it is played as one 7/16 bar
    // (at 116.7 bpm, nearest its own 120) and Song B's 4/4 starts on a bar line.
    EXPECT_TRUE(has(project, "TEMPO 116.6666666667 7 16"));
    std::vector<std::string> points;
    for (const auto& line : project.lines)
        if (line.rfind("PT ", 0) == 0) points.push_back(line);
    // 1048583 = 7 + 16 × 65536 is 7/16, 262148 = 4 + 4 × 65536 is 4/4, and 262147 is 3/4, which
    // comes with tempo 60 at 1.9 s inside Song B.
    EXPECT_EQ(points, (std::vector<std::string>{"PT 0 116.6666666667 1 1048583", "PT 0.9 120 1 262148",
                                                "PT 1.9 60 1 262147"}));
}

// Seconds as the project writes them, back to show frames.
std::int64_t frames(const std::string& seconds, std::int64_t rate) {
    return std::llround(std::stod(seconds) * rate);
}

// Strips the first and last character of any text of two or more characters, whether or not they
// are quotes; shorter text is returned as is.
std::string unquoted(const std::string& text) {
    return text.size() >= 2 ? text.substr(1, text.size() - 2) : text;
}

TEST(CorvaneReaperProject, DemonstrationShowReadsBackAsThePackagePlacesItTimecodeIncluded) {
    TempDir place;
    const auto package = test::exportDemoPackage(place);
    const auto out = place / "Handoff";
    const auto result =
        test::runProgram(test::corvaneProgram(), {package.string(), out.string(), "--targets", "reaper"});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto manifest = json::parse(readFile(package / "show.json")).get<ShowManifest>();
    const auto rate = manifest.sampleRate;
    const auto project = parseProject(readFile(out / "Show.RPP"));
    EXPECT_EQ(project.depth, 0);

    // Every role the show uses, in patch order, on its hardware outputs (counted from 0; 1024
    // marks a mono send), none into the master. bgv is patched but no song has it.
    // Where songs overlap a role has a second track, "<role> 2", routed alike.
    const std::vector<std::pair<std::string, std::vector<std::string>>> routing{
        {"drums", {"HWOUT 0 0 1 0 0 0 0 -1:U -1"}},       {"drums 2", {"HWOUT 0 0 1 0 0 0 0 -1:U -1"}},
        {"bass", {"HWOUT 1026 0 1 0 0 0 1024 -1:U -1"}},  {"bass 2", {"HWOUT 1026 0 1 0 0 0 1024 -1:U -1"}},
        {"keys", {"HWOUT 3 0 1 0 0 0 0 -1:U -1"}},        {"keys 2", {"HWOUT 3 0 1 0 0 0 0 -1:U -1"}},
        {"lead", {"HWOUT 1029 0 1 0 0 0 1024 -1:U -1"}},  {"lead 2", {"HWOUT 1029 0 1 0 0 0 1024 -1:U -1"}},
        {"guide", {"HWOUT 1032 0 1 0 0 0 1024 -1:U -1"}}, {"click", {"HWOUT 1033 0 1 0 0 0 1024 -1:U -1"}},
        {"ltc", {"HWOUT 1039 0 1 0 0 0 1024 -1:U -1"}}};
    // One track per routing row, in the same order.
    ASSERT_EQ(project.tracks.size(), routing.size());
    std::set<test::ExpectedClip> items;
    for (std::size_t t = 0; t < routing.size(); ++t) {
        const auto& track = project.tracks[t];
        const auto name = unquoted(track.name);
        EXPECT_EQ(name, routing[t].first);
        EXPECT_EQ(track.sends, routing[t].second) << name;
        // The role is the name up to its first space, so "drums 2" counts as drums.
        const auto role = name.substr(0, name.find(' '));
        EXPECT_FALSE(track.mainSend) << role << " also plays into the master";
        for (const auto& item : track.items) {
            const auto file = unquoted(item.file);
            EXPECT_TRUE(fs::is_regular_file(out / file)) << file;
            // Items are reduced to role, file, start and length in frames, and the set is compared
            // with what the package places.
            items.insert({role, file, frames(item.position, rate), frames(item.length, rate)});
        }
    }
    EXPECT_EQ(items, test::expectedClips(manifest));
    const auto readme = readFile(out / "README.txt");
    // The demo has a timecode row, so the README lists ltc.wav.
    EXPECT_NE(readme.find("  Audio/<entry id>/ltc.wav     the song's timecode (LTC, 24-bit)"),
              std::string::npos)
        << readme;
    EXPECT_NE(readme.find("  REAPER: Show.RPP\n"), std::string::npos) << readme;

    // The tempo envelope: every song's tempo and meter changes at their show times.
    const auto expected = test::expectedTempo(manifest, package);
    std::set<std::pair<std::int64_t, double>> tempos;
    std::set<std::tuple<std::int64_t, std::int64_t, std::int64_t>> meters;
    // Each PT line holds seconds, tempo and shape, then optionally the packed meter.
    for (const auto& line : project.lines) {
        if (line.rfind("PT ", 0) != 0) continue;
        std::stringstream fields(line.substr(3));
        std::string seconds;
        double bpm = 0;
        int shape = 0;
        long long meter = 0;
        fields >> seconds >> bpm >> shape;
        const auto frame = frames(seconds, rate);
        // The bridging bars between songs are the import test's to check.
        const auto match = std::find_if(
            expected.tempos.begin(), expected.tempos.end(),
            [&](const auto& tempo) { return tempo.first == frame && std::abs(tempo.second - bpm) < 1e-5; });
        if (match != expected.tempos.end()) tempos.insert(*match);
        // The meter is read only when the line has one: 262148 splits into numerator 262148 %
        // 65536 = 4 and denominator 262148 / 65536 = 4.
        if (fields >> meter && expected.meters.count({frame, meter % 65536, meter / 65536}))
            meters.insert({frame, meter % 65536, meter / 65536});
    }
    EXPECT_EQ(tempos, expected.tempos);
    EXPECT_EQ(meters, expected.meters);
}

struct RefusalCase {
    const char* name;
    // Builds the command line from the test packages and the output path.
    std::function<std::vector<std::string>(const test::HandoffPackages&, const fs::path& out)> arguments;
    // The expected exit status: 1 for refused input, 2 for usage errors.
    int status;
    // Standard error without its line feed; for usage errors (status 2) its beginning.
    std::function<std::string(const fs::path& out)> error;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class CorvaneHandoffRefusals : public CorvaneHandoff, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(CorvaneHandoffRefusals, FailWithTheirMessageAndWriteNothing) {
    const test::ScopedLanguage english("en");
    // The empty folder exists for the cases that pass it as a package or as the base.
    fs::create_directories(place / "empty");
    const auto result = corvane(GetParam().arguments(packages, out));
    EXPECT_EQ(result.status, GetParam().status);
    EXPECT_EQ(result.out, "");
    // The expectation is built after the language is set, so loaderMessage gives English to match
    // the program's output.
    const auto expected = GetParam().error(out);
    if (GetParam().status == 2)
        EXPECT_EQ(result.err.substr(0, expected.size()), expected);
    else
        EXPECT_EQ(result.err, expected + "\n");
    // A refusal leaves no output folder.
    EXPECT_FALSE(fs::exists(out));
}

// What the timeline loader says about a package, in the current language.
std::string loaderMessage(const fs::path& package) {
    try {
        PlaybackTimeline::load(package);
    } catch (const std::exception& error) {
        return error.what();
    }
    // A package that loads gives text that no refusal prints, so such a case fails.
    return "(loaded)";
}

using Args = std::vector<std::string>;
using P = const test::HandoffPackages&;

INSTANTIATE_TEST_SUITE_P(
    Cases, CorvaneHandoffRefusals,
    ::testing::Values(
        RefusalCase{
            "NotAPackage",
            [](P, const fs::path& out) {
                // A folder with nothing in it is not a package; the expected message is whatever
                // the loader says about it.
                return Args{(out.parent_path() / "empty").string(), out.string(), "--targets", "live"};
            },
            1, [](const fs::path& out) { return loaderMessage(out.parent_path() / "empty"); }},
        RefusalCase{"EarlierNotAPackage",
                    [](P p, const fs::path& out) {
                        // An update whose --base is the empty folder: the loader's message is
                        // wrapped in the earlier-package sentence.
                        return Args{p.second().string(),
                                    out.string(),
                                    "--targets",
                                    "live",
                                    "--base",
                                    (out.parent_path() / "empty").string(),
                                    "--entry",
                                    "e2"};
                    },
                    1,
                    [](const fs::path& out) {
                        const auto earlier = out.parent_path() / "empty";
                        return "The earlier package \"" + earlier.string() +
                               "\" cannot be used: " + loaderMessage(earlier);
                    }},
        RefusalCase{"UnknownEntry",
                    [](P p, const fs::path& out) {
                        // e9 names no setlist entry.
                        return Args{p.second().string(), out.string(), "--targets", "live", "--base",
                                    p.first().string(),  "--entry",    "e9"};
                    },
                    1,
                    [](const fs::path&) { return std::string("The package has no setlist entry \"e9\"."); }},
        RefusalCase{
            "NoTargets",
            [](P p, const fs::path& out) {
                // No --targets at all is a usage error.
                return Args{p.first().string(), out.string()};
            },
            2, [](const fs::path&) { return std::string("Corvane: --targets is missing\nusage: Corvane "); }},
        RefusalCase{"UnknownTarget",
                    [](P p, const fs::path& out) {
                        // Target names are matched exactly, so a capitalized spelling of an
                        // accepted target is unknown.
                        return Args{p.first().string(), out.string(), "--targets", "live,Reaper"};
                    },
                    2, [](const fs::path&) { return std::string("Corvane: unknown target \"Reaper\"\n"); }},
        RefusalCase{"BaseWithoutEntry",
                    [](P p, const fs::path& out) {
                        // --base needs --entry and the other way round, in either argument order.
                        return Args{p.second().string(), out.string(), "--targets", "live", "--base",
                                    p.first().string()};
                    },
                    2,
                    [](const fs::path&) { return std::string("Corvane: --base and --entry go together\n"); }},
        RefusalCase{
            "EntryWithoutBase",
            [](P p, const fs::path& out) {
                return Args{p.second().string(), out.string(), "--entry", "e2", "--targets", "live"};
            },
            2, [](const fs::path&) { return std::string("Corvane: --base and --entry go together\n"); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CorvaneHandoff, TamperedPackageIsRefusedWithTheLoadersMessage) {
    const test::ScopedLanguage english("en");
    const auto copy = place / "copy";
    fs::copy(packages.first(), copy, fs::copy_options::recursive);
    // Appending a cue row means cues.csv no longer matches its recorded checksum.
    test::writeFile(copy / "cues.csv",
                    readFile(copy / "cues.csv") + "\"e1\",\"Song A\",\"v1\",\"Extra\"\r\n");
    const auto result = handOver("reaper", copy);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "cues.csv failed its checksum. Export the show package again.\n");
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(CorvaneHandoff, WritesOnlyIntoANewOrEmptyFolderAndNothingWhenSomethingIsInTheWay) {
    // out already holds a file, so it is neither new nor empty.
    test::writeFile(out / "Tempo" / "e2.mid", "mine");
    const auto blocked = handOver("reaper", packages.first());
    EXPECT_EQ(blocked.status, 1);
    const auto notEmpty =
        "\"" + out.string() + "\" is not empty; the handoff is written only into a new or empty folder.\n";
    EXPECT_EQ(blocked.err, notEmpty);
    // The refused run added nothing and kept the existing file's content.
    EXPECT_EQ(written(), std::set<std::string>{"Tempo/e2.mid"});
    EXPECT_EQ(readFile(out / "Tempo" / "e2.mid"), "mine");

    fs::remove_all(out);
    // An existing empty folder is accepted.
    fs::create_directory(out);
    ASSERT_EQ(handOver("reaper", packages.first()).status, 0);  // an empty folder is taken
    const auto project = readFile(out / "Show.RPP");
    // A second run into the now filled folder is refused, and the earlier project stays as it was.
    const auto again = handOver("reaper", packages.first());
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err, notEmpty);
    EXPECT_EQ(readFile(out / "Show.RPP"), project);

    fs::remove_all(out);
    // out is now a regular file rather than a folder.
    test::writeFile(out, "a file");
    const auto onFile = handOver("reaper", packages.first());
    EXPECT_EQ(onFile.status, 1);
    EXPECT_EQ(onFile.err, "\"" + out.string() + "\" exists and is not a folder.\n");

    fs::remove(out);
    fs::create_directory(place / "empty");
    // A symbolic link to an empty folder is refused as not a folder, and nothing is written
    // through it.
    fs::create_directory_symlink(place / "empty", out);
    const auto onLink = handOver("reaper", packages.first());
    EXPECT_EQ(onLink.status, 1);
    EXPECT_EQ(onLink.err, "\"" + out.string() + "\" exists and is not a folder.\n");
    EXPECT_TRUE(fs::is_empty(place / "empty"));
}

TEST_F(CorvaneHandoff, UpdateHandsOverOnlyTheSongAndListsWhichStemsChanged) {
    // An update: the second package, against the first, for entry e2 only.
    const auto result = corvane({packages.second().string(), out.string(), "--targets", "reaper,protools",
                                 "--base", packages.first().string(), "--entry", "e2"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(json::parse(result.out)["songs"], 1);
    // Only Song B's files, with the tables and the project limited to it.
    EXPECT_EQ(written(), (std::set<std::string>{"Audio/e2/bass.wav", "Audio/e2/click.wav",
                                                "Audio/e2/drums.wav", "Audio/e2/keys.wav", "Markers.csv",
                                                "README.txt", "Show.RPP", "Tempo/e2.mid"}));
    // The changed drums come from the second package.
    EXPECT_EQ(fingerprint(out / "Audio/e2/drums.wav"), fingerprint(packages.second() / "Songs/e2/drums.wav"));
    const auto readme = readFile(out / "README.txt");
    // The README lists each stem of the song as changed or unchanged, in this order.
    EXPECT_NE(
        readme.find(
            "  bass.wav: unchanged\n  drums.wav: changed\n  keys.wav: unchanged\n  click.wav: unchanged\n"),
        std::string::npos)
        << readme;
    const auto markers = readFile(out / "Markers.csv");
    // The markers table has no row for entry e1.
    EXPECT_EQ(markers.find("\"e1\""), std::string::npos);
    EXPECT_NE(markers.find("\"Outro\""), std::string::npos);
    const auto project = readFile(out / "Show.RPP");
    EXPECT_EQ(project.find("Audio/e1/"), std::string::npos);
    EXPECT_NE(project.find("POSITION 0.9\n"), std::string::npos);  // still at its show start

    // Against itself nothing changed.
    const auto same = place / "Same";
    // Entry e1 against the same package, so every stem is unchanged.
    ASSERT_EQ(corvane({packages.first().string(), same.string(), "--targets", "live,reaper", "--base",
                       packages.first().string(), "--entry", "e1"})
                  .status,
              0);
    // Song B is not handed over, so Song A's click plays to its end instead of stopping at 0.9 s.
    const auto alone = parseProject(readFile(same / "Show.RPP"));
    // Song A alone needs no second tracks.
    ASSERT_EQ(alone.tracks.size(), 3u);
    EXPECT_EQ(alone.tracks[2].name, "\"click\"");
    EXPECT_EQ(alone.tracks[2].items, (std::vector<Item>{{"0", "1", "\"Audio/e1/click.wav\""}}));
    EXPECT_NE(readFile(same / "README.txt")
                  .find("  bass.wav: unchanged\n  drums.wav: unchanged\n  click.wav: unchanged\n"),
              std::string::npos);
}

TEST_F(CorvaneHandoff, CopiesTheAudioWhenTheOutputIsOnAnotherVolume) {
    // The package folder and /dev/shm must be on different devices; otherwise there is no second
    // volume and the test is skipped.
    struct stat package {
    }, shm{};
    if (::stat(packages.first().c_str(), &package) != 0 || ::stat("/dev/shm", &shm) != 0 ||
        package.st_dev == shm.st_dev)
        GTEST_SKIP() << "no second volume to hand over to";
    // A name under /dev/shm that is unique to this process.
    const fs::path other = fs::path("/dev/shm") / ("corvane-test-" + std::to_string(::getpid()));
    // Reassigning out makes handOver and written use the other volume.
    out = other / "Handoff";
    const auto result = handOver("live", packages.first());
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(fingerprint(out / "Audio/e2/keys.wav"), fingerprint(packages.first() / "Songs/e2/keys.wav"));
    // A separate copy with its own inode, on the other device.
    EXPECT_NE(inode(out / "Audio/e2/keys.wav"), inode(packages.first() / "Songs/e2/keys.wav"));
    // The folder lies outside place, so it is removed here.
    fs::remove_all(other);
}

}  // namespace
}  // namespace oravi
