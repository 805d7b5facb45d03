// The handoff's two projects as an importing DAW meets them, read back with a small reader of
// their own here: every clip at its song's place to within half a sample, no two clips of one
// track overlapping (a DAW plays only one of them), every song's first beat on a bar line with
// the song's own grid up to its last bar line, the timecode muted and off the master, names every
// USB drive accepts and no path of this machine in any text.
#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <set>
#include <sstream>

#include "daw/HandoffPackages.h"
#include "export/PackageWriter.h"
#include "helpers/DemoPackage.h"
#include "helpers/ExpectedHandoff.h"
#include "inspect/ShowReading.h"
#include "package/ShowManifest.h"
#include "support/RunProgram.h"
#include "support/ShowFixture.h"
#include "support/TempDir.h"
#include "tempo/SampleClock.h"
#include "tempo/TempoMap.h"
#include "tools/ToolPaths.h"

namespace oravi {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::readFile;
using test::TempDir;

// --- names ---------------------------------------------------------------------------------------

std::size_t utf16Units(const std::string& name) {
    // Counts the UTF-16 code units this UTF-8 name would take. Every byte that is not a
    // continuation byte (10xxxxxx) starts a character, and a lead byte of 0xf0 or more starts a
    // four-byte sequence, which needs a surrogate pair. "夜" (three bytes) counts 1, a four-byte
    // character counts 2, and plain ASCII counts one per byte.
    std::size_t units = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        if ((byte & 0xc0) != 0x80) units += byte >= 0xf0 ? 2 : 1;
    }
    return units;
}

// Why NTFS, exFAT or FAT32 would refuse `name`; empty when all three take it.
std::string refusedBecause(const std::string& name) {
    // The checks run in order and the first refusal wins, so a name with both a colon and a
    // trailing dot reports the colon.
    if (name.empty()) return "empty";
    for (const auto c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return "control character";
        if (std::string("<>:\"/\\|?*").find(c) != std::string::npos) return std::string("character ") + c;
    }
    if (name.back() == '.' || name.back() == ' ') return "trailing dot or space";
    if (utf16Units(name) > 255) return "longer than 255 UTF-16 units";
    // The device check looks only at the part before the first dot, trimmed of trailing spaces and
    // upper-cased. So "con", "Con .txt" and "con.tar.gz" all give the stem "CON" and are refused.
    auto stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    std::transform(stem.begin(), stem.end(), stem.begin(), [](unsigned char c) { return std::toupper(c); });
    for (const std::string device : {"CON", "PRN", "AUX", "NUL"})
        if (stem == device) return "device name";
    // COM or LPT followed by exactly one digit: "LPT1" is refused, but "LPT10" (five characters)
    // and "LPTX" are not.
    if (stem.size() == 4 && (stem.rfind("COM", 0) == 0 || stem.rfind("LPT", 0) == 0) && std::isdigit(stem[3]))
        return "device name";
    return "";
}

void expectPortablePath(const std::string& path) {
    // Splits a relative path on '/' and checks each component on its own, so a whole tree below
    // the handoff folder is held to the same rules as single file names.
    std::stringstream parts(path);
    for (std::string part; std::getline(parts, part, '/');) EXPECT_EQ(refusedBecause(part), "") << path;
}

// --- the DAWproject file ---------------------------------------------------------------------------

std::map<std::string, std::string> zipEntries(const fs::path& path) {
    // Maps every entry name in the archive to its contents. Only entries ending in ".xml" are
    // read; the rest map to an empty string so that their names can still be checked.
    std::map<std::string, std::string> entries;
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY, &error);
    // A file that does not open as a ZIP fails the test and yields no entries, which then makes
    // the later lookup of project.xml fail too.
    if (!zip) {
        ADD_FAILURE() << "not a ZIP: " << path;
        return entries;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &stat);
        std::string data;
        const std::string name = stat.name;
        if (name.size() > 4 && name.substr(name.size() - 4) == ".xml") {
            data.resize(stat.size);
            zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
            zip_fread(file, data.data(), stat.size);
            zip_fclose(file);
        }
        entries[name] = std::move(data);
    }
    // The archive was opened read-only, so it is closed without writing anything back.
    zip_discard(zip);
    return entries;
}

// A show tempo map as the projects hold it: points with their time in beats and in seconds.
struct Grid {
    // A tempo point: its bpm holds from this point up to the next one, with no ramp between them.
    struct Point {
        double beat, seconds, bpm;
    };
    struct Meter {
        double beat;
        int numerator, denominator;
    };
    std::vector<Point> points;
    std::vector<Meter> meters;

    // Finds the last point at or before `beat` and adds the remaining time at that point's tempo.
    // The points must be sorted. Before the first point, time runs from zero at the first tempo.
    // With points (0 beats, 0 s, 120) and (8 beats, 4 s, 60), beat 10 gives 4 + 2 × 60 / 60 = 6
    // seconds.
    double secondsAt(double beat) const {
        auto at = std::upper_bound(points.begin(), points.end(), beat,
                                   [](double b, const Point& p) { return b < p.beat; });
        if (at == points.begin()) return beat * 60 / points.front().bpm;
        --at;
        return at->seconds + (beat - at->beat) * 60 / at->bpm;
    }
    // The inverse of secondsAt over the same points: with the example above, 6 seconds gives 8 + 2
    // × 60 / 60 = beat 10.
    double beatAt(double seconds) const {
        auto at = std::upper_bound(points.begin(), points.end(), seconds,
                                   [](double s, const Point& p) { return s < p.seconds; });
        if (at == points.begin()) return seconds * points.front().bpm / 60;
        --at;
        return at->beat + (seconds - at->seconds) * at->bpm / 60;
    }
};

// From points in beats (the DAWproject file): seconds by adding up the tempos.
void timesFromBeats(Grid& grid) {
    // Each point's seconds are the previous point's seconds plus the beats between them at the
    // previous tempo. Points at beat 0 (120 bpm) and beat 8 (60 bpm) put the second point at 8 ×
    // 60 / 120 = 4 seconds. The first point is taken to sit at zero.
    double seconds = 0;
    for (std::size_t i = 0; i < grid.points.size(); ++i) {
        if (i > 0) seconds += (grid.points[i].beat - grid.points[i - 1].beat) * 60 / grid.points[i - 1].bpm;
        grid.points[i].seconds = seconds;
    }
}

// From points in seconds (REAPER's tempo envelope of jumps): beats by adding up the tempos.
void beatsFromTimes(Grid& grid) {
    // The mirror of timesFromBeats: points at 0 s (120 bpm) and 4 s (60 bpm) put the second point
    // at beat 4 × 120 / 60 = 8.
    double beat = 0;
    for (std::size_t i = 0; i < grid.points.size(); ++i) {
        if (i > 0)
            beat += (grid.points[i].seconds - grid.points[i - 1].seconds) * grid.points[i - 1].bpm / 60;
        grid.points[i].beat = beat;
    }
}

// One clip as read back. Its start and length are converted from seconds to frames at the show's
// rate but not rounded, so the half-sample checks see the exact value.
struct ReadClip {
    std::string role;  // from the file's name
    std::string path;
    double from, length;  // frames, unrounded
};

struct ReadTrack {
    std::string name;
    std::vector<ReadClip> clips;
};

struct ReadProject {
    std::vector<ReadTrack> tracks;
    Grid grid;
};

// The file name without folder or extension: "songs/a/drums.wav" gives "drums". This is matched
// against the role of the expected clips.
std::string roleOf(const std::string& path) {
    const auto name = fs::path(path).stem().string();
    return name;
}

ReadProject readDAWProject(const std::string& xml, std::int64_t rate) {
    pugi::xml_document document;
    // A parse failure is recorded but reading goes on, so every later check then fails against an
    // empty document.
    EXPECT_TRUE(document.load_string(xml.c_str()));
    const auto project = document.child("Project");
    ReadProject read;

    // Routing: one master, every channel but the timecode's into it, the timecode muted.
    std::map<std::string, std::string> trackNames;
    std::vector<std::string> masters;
    // Masters are searched for anywhere in the document, so a master channel outside Structure
    // still counts against the single one allowed.
    for (const auto& node : project.select_nodes("//Channel[@role='master']"))
        masters.push_back(node.node().attribute("id").value());
    EXPECT_EQ(masters.size(), 1u);
    for (const auto& node : project.child("Structure").children("Track")) {
        const auto channel = node.child("Channel");
        const std::string name = node.attribute("name").value();
        trackNames[node.attribute("id").value()] = name;
        if (std::string(channel.attribute("role").value()) == "master") continue;
        // The timecode track is recognised by its name "ltc" alone. It must be muted, have no
        // destination and mention "muted" in its comment. Every other non-master track must be
        // unmuted and routed to the one master.
        const bool timecode = name == "ltc";
        EXPECT_EQ(channel.child("Mute").attribute("value").as_bool(), timecode) << name;
        if (timecode) {
            EXPECT_TRUE(channel.attribute("destination").empty()) << "the timecode plays into the master";
            EXPECT_NE(std::string(node.attribute("comment").value()).find("muted"), std::string::npos);
        } else if (!masters.empty()) {
            EXPECT_STREQ(channel.attribute("destination").value(), masters.front().c_str()) << name;
        }
    }

    const auto arrangement = project.child("Arrangement");
    // Clip times are in seconds here, so time × rate gives frames directly. The tempo and meter
    // points below are in beats instead.
    EXPECT_STREQ(arrangement.child("Lanes").attribute("timeUnit").value(), "seconds");
    for (const auto& lane : arrangement.child("Lanes").children("Lanes")) {
        // at() throws for a lane that names a track not in Structure, which ends the test as an
        // error.
        ReadTrack track{trackNames.at(lane.attribute("track").value()), {}};
        for (const auto& clip : lane.child("Clips").children("Clip")) {
            EXPECT_FALSE(clip.attribute("playStop").empty()) << "a clip without playStop";
            // playStop − playStart equal to duration means each clip plays its audio once, from
            // its start, at its own length.
            EXPECT_DOUBLE_EQ(clip.attribute("playStop").as_double() - clip.attribute("playStart").as_double(),
                             clip.attribute("duration").as_double());
            const auto warps = clip.child("Warps");
            const auto audio = warps.child("Audio");
            EXPECT_TRUE(audio) << "the audio is not inside Warps";
            std::vector<std::pair<double, double>> warpPoints;
            for (const auto& warp : warps.children("Warp"))
                warpPoints.push_back(
                    {warp.attribute("time").as_double(), warp.attribute("contentTime").as_double()});
            // Exactly two warp points, each with time equal to content time, pin the audio to the
            // clip's timeline at unit speed. The second point must sit at the audio's full
            // duration.
            EXPECT_EQ(warpPoints.size(), 2u);
            for (const auto& [time, content] : warpPoints) EXPECT_EQ(time, content) << "a warp stretches";
            if (warpPoints.size() == 2) {
                EXPECT_DOUBLE_EQ(warpPoints[1].first, audio.attribute("duration").as_double());
            }
            const std::string path = audio.child("File").attribute("path").value();
            // Start and length are converted from seconds to frames here: time 4.5 at 48000 gives
            // frame 216000.
            track.clips.push_back({roleOf(path), path, clip.attribute("time").as_double() * rate,
                                   clip.attribute("duration").as_double() * rate});
        }
        read.tracks.push_back(std::move(track));
    }

    const auto tempo = arrangement.child("TempoAutomation");
    const auto meter = arrangement.child("TimeSignatureAutomation");
    EXPECT_STREQ(tempo.attribute("timeUnit").value(), "beats");
    EXPECT_STREQ(meter.attribute("timeUnit").value(), "beats");
    // Tempo points carry beats and bpm; their seconds stay zero until timesFromBeats fills them
    // in.
    for (const auto& point : tempo.children("RealPoint"))
        read.grid.points.push_back(
            {point.attribute("time").as_double(), 0, point.attribute("value").as_double()});
    for (const auto& point : meter.children("TimeSignaturePoint"))
        read.grid.meters.push_back({point.attribute("time").as_double(),
                                    point.attribute("numerator").as_int(),
                                    point.attribute("denominator").as_int()});
    timesFromBeats(read.grid);
    return read;
}

std::string unquoted(const std::string& text) {
    // Drops the first and last characters, taken to be the quotes around a string. Anything
    // shorter than two characters is returned as it is.
    return text.size() >= 2 ? text.substr(1, text.size() - 2) : text;
}

ReadProject readReaperProject(const std::string& text, std::int64_t rate) {
    ReadProject read;
    std::stringstream lines(text);
    // Depth of nested chunks: a line starting with '<' opens one and a lone '>' closes one. The
    // project is therefore depth 1 and each TRACK depth 2.
    int depth = 0;
    for (std::string line; std::getline(lines, line);) {
        line = line.substr(line.find_first_not_of(' '));
        if (line[0] == '<') ++depth;
        if (line == ">") --depth;
        if (line == "<TRACK") read.tracks.push_back({});
        // Only the NAME at depth 2 belongs to the track; an item's NAME sits one chunk deeper and
        // is ignored.
        if (line.rfind("NAME ", 0) == 0 && depth == 2) read.tracks.back().name = unquoted(line.substr(5));
        if (line == "<ITEM") read.tracks.back().clips.push_back({});
        // POSITION, LENGTH and FILE go to the latest item of the latest track, so each must appear
        // after its ITEM line.
        if (line.rfind("POSITION ", 0) == 0)
            read.tracks.back().clips.back().from = std::stod(line.substr(9)) * rate;
        if (line.rfind("LENGTH ", 0) == 0)
            read.tracks.back().clips.back().length = std::stod(line.substr(7)) * rate;
        if (line.rfind("FILE ", 0) == 0) {
            auto& clip = read.tracks.back().clips.back();
            clip.path = unquoted(line.substr(5));
            clip.role = roleOf(clip.path);
        }
        // A tempo point line holds seconds, bpm and shape, then an optional packed meter. Shape 1
        // is required: it is the jump that beatsFromTimes and Grid assume.
        if (line.rfind("PT ", 0) == 0) {
            std::stringstream fields(line.substr(3));
            double seconds = 0, bpm = 0;
            int shape = 0;
            long long meter = 0;
            fields >> seconds >> bpm >> shape;
            EXPECT_EQ(shape, 1) << line;
            read.grid.points.push_back({0, seconds, bpm});
            // The packed meter holds the numerator in the low 16 bits and the denominator above
            // them, so 8 × 65536 + 6 = 524294 reads as 6/8. Its beat is not known yet and stays 0
            // here.
            if (fields >> meter)
                read.grid.meters.push_back(
                    {0, static_cast<int>(meter % 65536), static_cast<int>(meter / 65536)});
        }
    }
    // Every opened chunk must be closed by the end of the text.
    EXPECT_EQ(depth, 0);
    // A meter point of REAPER's sits on a tempo point: its beat follows from the seconds.
    beatsFromTimes(read.grid);
    // Second pass: now that each tempo point has a beat, each meter takes the beat of the PT line
    // it came from. A PT line with four spaces is one that has the fifth, meter field. Meters are
    // filled in the same order the first pass pushed them.
    std::size_t meter = 0;
    std::stringstream again(text);
    std::size_t point = 0;
    for (std::string line; std::getline(again, line);) {
        line = line.substr(line.find_first_not_of(' '));
        if (line.rfind("PT ", 0) != 0) continue;
        if (std::count(line.begin(), line.end(), ' ') == 4)
            read.grid.meters[meter++].beat = read.grid.points[point].beat;
        ++point;
    }
    return read;
}

// --- what both projects must show ----------------------------------------------------------------

struct Show {
    // The manifest of an exported package, together with the folder it was read from; each song's
    // tempo map is read from that folder.
    ShowManifest manifest;
    fs::path package;
};

// Whether `beat` falls on a bar line counted from `from` in `meter`. A bar is 4 × numerator /
// denominator quarters, so 6/8 gives 3. From beat 0, beat 9 is bar 3 and passes, while beat 10 is
// 3.33 bars and fails.
bool onBar(double beat, double from, const Grid::Meter& meter) {
    const auto bar = 4.0 * meter.numerator / meter.denominator;
    const auto bars = (beat - from) / bar;
    return std::abs(bars - std::round(bars)) < 1e-6;
}

void expectImportsRight(const ReadProject& read, const Show& show, const std::string& what) {
    const auto& manifest = show.manifest;
    const auto rate = static_cast<double>(manifest.sampleRate);

    // Clips: where the package plays them, and never two at once on one track.
    std::set<test::ExpectedClip> found;
    for (const auto& track : read.tracks) {
        auto clips = track.clips;
        // Each track's clips are checked in start order, so neighbours in the list are also
        // neighbours in time.
        std::sort(clips.begin(), clips.end(), [](const auto& a, const auto& b) { return a.from < b.from; });
        for (std::size_t i = 0; i < clips.size(); ++i) {
            const auto& clip = clips[i];
            EXPECT_LE(std::abs(clip.from - std::round(clip.from)), 0.5) << what << " " << clip.path;
            // Positions are rounded to whole frames and gathered in one set across all tracks, so
            // the comparison below ignores track and order. It fails on any clip that is missing,
            // added or placed elsewhere.
            found.insert({clip.role, clip.path, std::llround(clip.from), std::llround(clip.length)});
            if (i + 1 < clips.size()) {
                // A clip may end at most half a frame past the start of the next one; anything
                // more means the two overlap on the track.
                EXPECT_LE(clip.from + clip.length, clips[i + 1].from + 0.5)
                    << what << ": " << clip.path << " overlaps " << clips[i + 1].path << " on " << track.name;
            }
        }
    }
    EXPECT_EQ(found, test::expectedClips(manifest)) << what;

    // Meter changes on bar lines of the meter before them, as DAWs keep them.
    const auto& meters = read.grid.meters;
    ASSERT_FALSE(meters.empty()) << what;
    // The first meter must sit at beat 0. Each later meter must fall on a bar line of the meter
    // before it, counted from that meter's own beat.
    EXPECT_NEAR(meters.front().beat, 0, 1e-9) << what;
    for (std::size_t i = 1; i < meters.size(); ++i)
        EXPECT_TRUE(onBar(meters[i].beat, meters[i - 1].beat, meters[i - 1]))
            << what << ": meter at beat " << meters[i].beat << " is not on a bar line";
    // Tempo jumps stay within half to twice their neighbours where the grid bridges songs.
    for (std::size_t i = 0; i < manifest.setlist.size(); ++i) {
        const auto& song = manifest.setlist[i];
        // Each song's tempo map is read from its folder in the package, and its SampleClock turns
        // the song's ticks into frames from the song's start.
        const auto map = json::parse(readFile(show.package / song.folder / "tempo.json")).get<TempoMap>();
        const SampleClock clock(map, manifest.sampleRate);
        // The song's start in the project's beats. Converting it back to frames must land within
        // half a frame of the manifest's startFrame.
        const auto start = read.grid.beatAt(static_cast<double>(song.startFrame) / rate);
        EXPECT_NEAR(read.grid.secondsAt(start) * rate, static_cast<double>(song.startFrame), 0.5) << what;
        // The song's first beat is a meter point: bar 1 beat 1.
        const auto restated = std::find_if(meters.begin(), meters.end(), [&](const auto& meter) {
            return std::abs(meter.beat - start) < 1e-6;
        });
        ASSERT_NE(restated, meters.end())
            << what << ": " << song.id() << " starts at beat " << start << ", mid-bar";

        // The song's own grid up to its last bar line before the next song: every bar line, tempo
        // change and meter change where the song's clock puts it.
        const auto next = i + 1 < manifest.setlist.size()
                              ? manifest.setlist[i + 1].startFrame - song.startFrame
                              : song.endFrame - song.startFrame;
        // Bar lines are collected per meter segment, 4 × ppq × numerator / denominator ticks
        // apart, up to the next meter change and only while they fall before the next song. Take
        // song a of the generated show: a 4/4 bar at 120 bpm is 96000 frames. The next song starts
        // at 219000, so the bar lines at 0, 96000 and 192000 are kept.
        std::vector<std::int64_t> ticks;
        for (std::size_t m = 0; m < map.meters.size(); ++m) {
            const auto bar = 4 * map.ppq * map.meters[m].numerator / map.meters[m].denominator;
            const auto end = m + 1 < map.meters.size() ? map.meters[m + 1].tick : largestTick;
            for (auto tick = map.meters[m].tick; tick < end && clock.frameAt(tick) < next; tick += bar)
                ticks.push_back(tick);
        }
        // The last bar line the song reaches before the next song starts; ticks past it are left
        // unchecked.
        const auto lastBar = ticks.back();
        // Its own meter, unless the song is shorter than a bar before the next one starts.
        if (lastBar > 0) {
            EXPECT_EQ(restated->numerator, map.meters.front().numerator) << what << " " << song.id();
            EXPECT_EQ(restated->denominator, map.meters.front().denominator) << what << " " << song.id();
        }
        // Tempo changes up to the last bar line join the bar lines as times to check.
        for (const auto& tempo : map.tempos)
            if (tempo.tick <= lastBar) ticks.push_back(tempo.tick);
        // Every meter change up to the last bar line must appear in the project at the song's
        // start plus tick / ppq beats, with the same numerator and denominator.
        for (const auto& change : map.meters) {
            if (change.tick > lastBar) continue;
            const auto beat = start + static_cast<double>(change.tick) / static_cast<double>(map.ppq);
            EXPECT_TRUE(std::any_of(meters.begin(), meters.end(),
                                    [&](const auto& meter) {
                                        return std::abs(meter.beat - beat) < 1e-6 &&
                                               meter.numerator == change.numerator &&
                                               meter.denominator == change.denominator;
                                    }))
                << what << ": " << song.id() << " has no meter " << change.numerator << "/"
                << change.denominator << " at tick " << change.tick;
        }
        // Each collected tick must land within one frame of where the song's own clock puts it,
        // counted from the song's start frame.
        for (const auto tick : ticks) {
            const auto beat = start + static_cast<double>(tick) / static_cast<double>(map.ppq);
            EXPECT_NEAR(read.grid.secondsAt(beat) * rate,
                        static_cast<double>(song.startFrame + clock.frameAt(tick)), 1.0)
                << what << ": " << song.id() << " tick " << tick;
        }
    }
    // Across the whole grid, a tempo point that changes the tempo may at most halve or double the
    // tempo of the point before. Points that repeat the same tempo pass.
    for (std::size_t i = 1; i < read.grid.points.size(); ++i) {
        const auto ratio = read.grid.points[i].bpm / read.grid.points[i - 1].bpm;
        const bool songsOwn = std::abs(ratio - 1) < 1e-9;
        if (!songsOwn) {
            EXPECT_GE(ratio, 0.5 - 1e-9) << what << " tempo point " << i;
            EXPECT_LE(ratio, 2 + 1e-9) << what << " tempo point " << i;
        }
    }
}

void expectNoLocalPaths(const std::string& text, const TempDir& place, const std::string& what) {
    // The handoff's texts must contain neither the temporary folder this test exported into nor
    // any "/tmp/" path.
    EXPECT_EQ(text.find(place.path().string()), std::string::npos) << what << " names a path of this machine";
    EXPECT_EQ(text.find("/tmp/"), std::string::npos) << what;
}

// Hands the package over for Cubase and REAPER and checks both projects, the names and the texts.
void expectHandoffImportsRight(const Show& show, const TempDir& place, const std::string& what) {
    // Runs the program on the package, writing into Handoff next to it. Its standard output is
    // JSON whose "output" names the written .dawproject file.
    const auto out = place / "Handoff";
    const auto result = test::runProgram(
        test::corvaneProgram(), {show.package.string(), out.string(), "--targets", "cubase,reaper,live"});
    ASSERT_EQ(result.status, 0) << result.err;
    const fs::path dawProject = json::parse(result.out)["output"].get<std::string>();
    const auto entries = zipEntries(dawProject);
    ASSERT_TRUE(entries.count("project.xml"));
    const auto rate = show.manifest.sampleRate;

    // Both projects go through the same checks, each labelled with its format in the failure
    // messages.
    expectImportsRight(readDAWProject(entries.at("project.xml"), rate), show, what + " DAWproject");
    const auto reaper = readFile(out / "Show.RPP");
    expectImportsRight(readReaperProject(reaper, rate), show, what + " REAPER");

    // Every file and folder the handoff wrote, and every entry inside the .dawproject archive,
    // must carry a name that all three file systems accept.
    for (const auto& item : fs::recursive_directory_iterator(out))
        expectPortablePath(fs::relative(item.path(), out).string());
    for (const auto& [name, data] : entries) expectPortablePath(name);
    expectNoLocalPaths(entries.at("project.xml"), place, what + " project.xml");
    // at() throws when the archive has no metadata.xml, so its presence is checked here as well.
    expectNoLocalPaths(entries.at("metadata.xml"), place, what + " metadata.xml");
    for (const auto* text : {"README.txt", "Markers.csv", "Show.RPP"})
        expectNoLocalPaths(readFile(out / text), place, what + " " + text);
}

Show exported(const fs::path& package) {
    // The manifest as the export wrote it to show.json, paired with the package folder it came
    // from.
    return {json::parse(readFile(package / "show.json")).get<ShowManifest>(), package};
}

TEST(CorvaneImport, DemonstrationShow) {
    TempDir place;
    expectHandoffImportsRight(exported(test::exportDemoPackage(place)), place, "demo");
}

TEST(CorvaneImport, TourOfThirtySongs) {
    TempDir place;
    const auto package = place / "tour";
    // Exports the bundled thirty-song tour into its own package folder before the handoff runs on
    // it.
    Velmora::exportShow(Velmora::read(test::bundledDemo() / "Tour30.json"), package);
    expectHandoffImportsRight(exported(package), place, "tour");
}

// Five songs whose overlaps end their predecessors anywhere in a bar, from almost a whole bar to a
// few samples, across tempos, meters and meter changes, with a timecode and an in-ear guide.
TEST(CorvaneImport, OverlapsAndMeterChangesAtEveryPartOfABar) {
    test::ShowFixture show;
    // Two extra patch entries: a guide to IEM on port 10 and an ltc role to CONTROL on port 16.
    show.worksheet["patch"].push_back({{"role", "guide"}, {"destination", "IEM"}, {"ports", {10}}});
    show.worksheet["patch"].push_back({{"role", "ltc"}, {"destination", "CONTROL"}, {"ports", {16}}});
    struct SongShape {
        std::int64_t micros;  // per quarter
        int numerator, denominator;
        std::int64_t frames, overlap;  // its length, and how much of it the next song overlaps
    };
    // Tempo is given in microseconds per quarter, so 500000 is 120 bpm and 400000 is 150 bpm. For
    // song a, the next song starts 21000 frames before its end, at 219000. That is 27000 frames,
    // or 1.125 quarters, past the bar line at 192000.
    const std::vector<SongShape> shapes{{500000, 4, 4, 240000, 21000},  // 120 bpm, 1.125 quarters left
                                        {617000, 6, 8, 300000, 36001},  // 97.2 bpm 6/8, an odd remainder
                                        {400000, 7, 8, 200000, 200},    // 150 bpm 7/8, a sliver past a bar
                                        {857143, 3, 4, 260000, 43000},  // 70 bpm, 100 bpm 2/4 from bar 2
                                        {500000, 5, 4, 96000, 0}};
    // The fixture's own songs and setlist are replaced by the five built here.
    show.worksheet["songs"] = json::array();
    show.worksheet["setlist"] = json::array();
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        const auto& shape = shapes[i];
        // Songs are named a to e, and their setlist entries e1 to e5.
        const auto id = std::string(1, static_cast<char>('a' + i));
        auto revision = test::defaultRevision("v1", "songs/" + id);
        revision["lengthFrames"] = shape.frames;
        revision["tempo"]["tempos"] = {{{"tick", 0}, {"microsecondsPerQuarter", shape.micros}}};
        revision["tempo"]["meters"] = {
            {{"tick", 0}, {"numerator", shape.numerator}, {"denominator", shape.denominator}}};
        // Song d changes to 100 bpm and 2/4 at tick 2880. At 960 ticks per quarter that is one 3/4
        // bar, so the change comes at bar 2.
        if (i == 3) {
            revision["tempo"]["tempos"].push_back({{"tick", 3 * 960}, {"microsecondsPerQuarter", 600000}});
            revision["tempo"]["meters"].push_back({{"tick", 3 * 960}, {"numerator", 2}, {"denominator", 4}});
        }
        show.worksheet["songs"].push_back({{"id", id}, {"title", "Song " + id}, {"revisions", {revision}}});
        json entry{{"id", "e" + std::to_string(i + 1)}, {"song", id}, {"revision", "v1"}};
        // Each entry overlaps its predecessor by that predecessor's overlap value. The first entry
        // overlaps nothing, and the last shape's 0 is never read.
        entry["overlapFrames"] = i > 0 ? shapes[i - 1].overlap : 0;
        entry["timecodeStartFrame"] = 90000 + 1500 * static_cast<std::int64_t>(i);  // a minute apart
        show.worksheet["setlist"].push_back(entry);
        // Three stems per song, each as long as the song: stereo 24-bit drums, plus mono 16-bit
        // bass and guide, all at 48000 Hz. Their last arguments run from 1 to 15 across the show,
        // with no two alike.
        show.addStem("songs/" + id, "drums.wav", test::pcmFormat(2, 48000, 24), shape.frames, std::nullopt,
                     3 * i + 1);
        show.addStem("songs/" + id, "bass.wav", test::pcmFormat(1, 48000, 16), shape.frames, std::nullopt,
                     3 * i + 2);
        show.addStem("songs/" + id, "guide.wav", test::pcmFormat(1, 48000, 16), shape.frames, std::nullopt,
                     3 * i + 3);
    }
    TempDir place;
    Velmora::exportShow(show.load(), place / "pkg");
    expectHandoffImportsRight(exported(place / "pkg"), place, "generated");
}

// --- names from titles ---------------------------------------------------------------------------

struct TitleCase {
    // The case's name, used both as gtest's parameter name and when a case is printed.
    const char* name;
    std::string title;
    std::string dawProject;  // the expected file name; empty where only its validity is checked
};

// Prints a case by its name only, so failure messages stay short.
void PrintTo(const TitleCase& c, std::ostream* os) { *os << c.name; }

class CorvaneTitles : public ::testing::TestWithParam<TitleCase> {};

TEST_P(CorvaneTitles, BecomeFileNamesEveryDriveAcceptsAndStayReadable) {
    const auto& c = GetParam();
    test::ShowFixture show;
    show.worksheet["title"] = c.title;
    show.addDefaultStems("songs/a");
    TempDir place;
    Velmora::exportShow(show.load(), place / "pkg");
    const auto out = place / "Handoff";
    // Asks for five targets at once; the .dawproject path in the output must still sit directly in
    // the handoff folder.
    const auto listed = test::runProgram(
        test::corvaneProgram(),
        {(place / "pkg").string(), out.string(), "--targets", "live,cubase,nuendo,reaper,protools"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    const fs::path dawProject = json::parse(listed.out)["output"].get<std::string>();
    EXPECT_EQ(dawProject.parent_path(), out);
    const auto name = dawProject.filename().string();
    // The name gets the same check as every other handoff path, whether or not an exact name is
    // expected.
    EXPECT_EQ(refusedBecause(name), "") << name;
    EXPECT_TRUE(fs::is_regular_file(dawProject));
    if (!c.dawProject.empty()) {
        EXPECT_EQ(name, c.dawProject);
    }
    EXPECT_EQ(name.substr(name.size() - 11), ".dawproject");
    pugi::xml_document metadata;
    ASSERT_TRUE(metadata.load_string(zipEntries(dawProject).at("metadata.xml").c_str()));
    // The title in metadata.xml must equal the worksheet's, however much the file name had to
    // change it.
    EXPECT_EQ(metadata.child("MetaData").child("Title").text().get(),
              c.title);  // the title itself, unchanged
}

// In UTF-16, the three Japanese characters, two spaces and the dash take 6 units, the x's 240 and
// " and more" 9. The title alone is therefore 255 units, and 266 with ".dawproject", more than a
// file name may hold.
const std::string longTitle = "夜の歌 — " + std::string(240, 'x') + " and more";

// Each case pairs a title with the exact file name expected. TooLong leaves that name empty, so
// only the limits are checked.
INSTANTIATE_TEST_SUITE_P(
    Cases, CorvaneTitles,
    ::testing::Values(
        TitleCase{"Colon", "Velmora Tour: thirty songs", "Velmora Tour - thirty songs.dawproject"},
        TitleCase{"Slashes", "AC/DC \\ Live | 2026", "AC-DC - Live - 2026.dawproject"},
        TitleCase{"Punctuation", "<Night> \"One\" Why? *Encore*", "(Night) 'One' Why -Encore-.dawproject"},
        TitleCase{"ControlCharacters", "Tab\there\nand there", "Tab here and there.dawproject"},
        TitleCase{"TrailingDotsAndSpaces", "The End... ", "The End.dawproject"},
        TitleCase{"DeviceName", "con", "con_.dawproject"},
        TitleCase{"DeviceNameWithNumber", "LPT1", "LPT1_.dawproject"},
        TitleCase{"LeadingDot", ".hidden", "Show .hidden.dawproject"},
        TitleCase{"Unicode", "夜の歌・ライブ", "夜の歌・ライブ.dawproject"},
        TitleCase{"TooLong", longTitle, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Both titles share their first 300 characters, so shortening them by cutting the end alone would
// give both the same name. Each run uses its own TempDir, so the two names cannot differ because
// of a file already there.
TEST(CorvaneTitleLength, TwoLongTitlesSharingTheirBeginningGetTwoNames) {
    std::set<std::string> names;
    for (const auto& ending : {"first night", "second night"}) {
        test::ShowFixture show;
        show.worksheet["title"] = std::string(300, 'a') + ending;
        show.addDefaultStems("songs/a");
        TempDir place;
        Velmora::exportShow(show.load(), place / "pkg");
        const auto result =
            test::runProgram(test::corvaneProgram(),
                             {(place / "pkg").string(), (place / "out").string(), "--targets", "cubase"});
        ASSERT_EQ(result.status, 0) << result.err;
        names.insert(fs::path(json::parse(result.out)["output"].get<std::string>()).filename().string());
    }
    // Two different names, each still starting with at least 150 of the shared a's.
    EXPECT_EQ(names.size(), 2u);
    for (const auto& name : names) EXPECT_EQ(name.rfind(std::string(150, 'a'), 0), 0u) << name;
}

}  // namespace
}  // namespace oravi
