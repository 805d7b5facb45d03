// The DAWproject file of a handoff, opened as a DAW would: the ZIP's entries, both XML files
// against the format's schemas, and every clip, tempo point, meter point and marker read back
// and compared with the package.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>
#include <zip.h>

#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <set>
#include <tuple>

#include "daw/HandoffPackages.h"
#include "helpers/DemoPackage.h"
#include "helpers/ExpectedHandoff.h"
#include "package/ShowManifest.h"
#include "support/Environment.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace oravi {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::readFile;
using test::TempDir;

// An entry's uncompressed content and whether it was stored with no compression.
struct Entry {
    std::string data;
    bool stored = false;
};

// Every entry of a ZIP by name, with its content and whether it was stored uncompressed.
std::map<std::string, Entry> readZip(const fs::path& path) {
    std::map<std::string, Entry> entries;
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY, &error);
    // When the archive does not open, the failure is recorded and an empty map is returned, so the
    // callers' count and at checks fail too.
    if (!zip) {
        ADD_FAILURE() << "not a ZIP: " << path << " (libzip error " << error << ")";
        return entries;
    }
    // zip_stat_index gives each entry's name, size and compression method. The buffer is sized to
    // the uncompressed size and filled in one read.
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &stat);
        Entry entry{std::string(stat.size, '\0'), stat.comp_method == ZIP_CM_STORE};
        zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
        // A short read shows up as a count below the entry's size and is reported with the entry's
        // name.
        EXPECT_EQ(zip_fread(file, entry.data.data(), stat.size), static_cast<zip_int64_t>(stat.size))
            << stat.name;
        zip_fclose(file);
        // Entries are keyed by name, so a name used twice keeps only the later entry.
        entries[stat.name] = std::move(entry);
    }
    // The archive was opened read-only; zip_discard closes it without writing anything.
    zip_discard(zip);
    return entries;
}

// The schema's complaints about `xml`; empty when it is valid.
std::vector<std::string> schemaErrors(const fs::path& schemaFile, const std::string& xml) {
    std::vector<std::string> errors;
    // The parser context is needed only to build the schema and is freed right after.
    xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(schemaFile.c_str());
    xmlSchemaPtr schema = xmlSchemaParse(parser);
    xmlSchemaFreeParserCtxt(parser);
    if (!schema) return {"the schema " + schemaFile.string() + " does not parse"};
    xmlSchemaValidCtxtPtr validation = xmlSchemaNewValidCtxt(schema);
    // Each validation error is appended as its line and message. The errors vector is passed as
    // the callback's user data, which the lambda casts back.
    xmlSchemaSetValidStructuredErrors(
        validation,
        [](void* list, xmlErrorPtr error) {
            static_cast<std::vector<std::string>*>(list)->push_back("line " + std::to_string(error->line) +
                                                                    ": " + error->message);
        },
        &errors);
    xmlDocPtr document =
        xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "handoff.xml", nullptr, XML_PARSE_NONET);
    if (!document)
        errors.push_back("not well-formed XML");
    else if (xmlSchemaValidateDoc(validation, document) != 0 && errors.empty())
        errors.push_back("invalid");
    // Freed in reverse order of use: the document, the validation context, then the schema it
    // refers to.
    if (document) xmlFreeDoc(document);
    xmlSchemaFreeValidCtxt(validation);
    xmlSchemaFree(schema);
    return errors;
}

// Seconds as the project writes them, scaled to frames and rounded to the nearest, so "0.5" at
// 48000 gives 24000.
std::int64_t frames(const char* seconds, std::int64_t rate) {
    return std::llround(std::stod(seconds) * rate);
}

// Members initialize in declaration order: the demo package is exported into place before the
// manifest is read from it. out and dawProject name paths that the run creates.
struct DemoHandoff : ::testing::Test {
    TempDir place;
    fs::path package = test::exportDemoPackage(place);
    fs::path out = place / "Handoff";
    ShowManifest manifest = json::parse(readFile(package / "show.json")).get<ShowManifest>();
    fs::path dawProject = out / "Velmora Demo Night.dawproject";

    void SetUp() override {
        const auto result =
            test::runProgram(test::corvaneProgram(), {package.string(), out.string(), "--targets", "cubase"});
        ASSERT_EQ(result.status, 0) << result.err;
        // The program prints JSON whose output field names the project file it wrote.
        EXPECT_EQ(json::parse(result.out)["output"], dawProject.string());
    }
};

TEST_F(DemoHandoff, BothXMLFilesValidateAgainstTheFormatsSchemas) {
    const fs::path schemas = VELMORA_DAWPROJECT_SCHEMAS;
    // Without the schemas the test is reported as skipped, not passed.
    if (!fs::exists(schemas / "Project.xsd") || !fs::exists(schemas / "MetaData.xsd"))
        GTEST_SKIP() << "the DAWproject schemas are not at " << schemas << "; nothing was validated";
    const auto entries = readZip(dawProject);
    ASSERT_TRUE(entries.count("project.xml") && entries.count("metadata.xml"));
    EXPECT_EQ(schemaErrors(schemas / "Project.xsd", entries.at("project.xml").data),
              std::vector<std::string>{});
    EXPECT_EQ(schemaErrors(schemas / "MetaData.xsd", entries.at("metadata.xml").data),
              std::vector<std::string>{});
}

TEST_F(DemoHandoff, ClipsTempoMetersAndMarkersReadBackAsThePackagePlacesThem) {
    const auto entries = readZip(dawProject);
    // Every entry, XML and audio alike, must be stored uncompressed.
    for (const auto& [name, entry] : entries) EXPECT_TRUE(entry.stored) << name << " is compressed";
    pugi::xml_document project;
    ASSERT_TRUE(project.load_string(entries.at("project.xml").data.c_str()));
    const auto rate = manifest.sampleRate;

    const auto expected = test::expectedClips(manifest);
    std::map<std::string, const ShowProject::Patch*> rows;
    // Patch rows by role, for matching each track's name.
    for (const auto& row : manifest.patch) rows[row.role] = &row;
    ASSERT_TRUE(rows.count("ltc"));

    std::map<std::string, std::string> trackRole;  // track id → role
    for (const auto& track : project.select_nodes("/Project/Structure/Track")) {
        const auto node = track.node();
        // The master track has no patch row and is left out.
        if (std::string(node.child("Channel").attribute("role").value()) == "master") continue;
        // A role's second track, for the songs that overlap, is "<role> 2".
        std::string role = node.attribute("name").value();
        // The suffix is dropped only when the full name is not itself a role, so a role whose name
        // really ends in " 2" keeps it.
        if (!rows.count(role) && role.size() > 2 && role.substr(role.size() - 2) == " 2")
            role = role.substr(0, role.size() - 2);
        ASSERT_TRUE(rows.count(role)) << role;
        const auto& row = *rows.at(role);
        const std::string comment = node.attribute("comment").value();
        // The track comment must name the row's destination, and its ports joined by slashes after
        // a space, such as " 3/4" for ports 3 and 4.
        EXPECT_NE(comment.find(rawValue(row.destination)), std::string::npos) << comment;
        std::string ports;
        for (const auto port : row.ports) {
            if (!ports.empty()) ports += '/';
            ports += std::to_string(port);
        }
        EXPECT_NE(comment.find(" " + ports), std::string::npos) << comment;
        // The channel count equals the number of ports the role is patched to.
        EXPECT_EQ(node.child("Channel").attribute("audioChannels").as_llong(),
                  static_cast<long long>(row.ports.size()));
        // Track id to role, for resolving each lane's track attribute below.
        trackRole[node.attribute("id").value()] = role;
    }
    std::set<test::ExpectedClip> found;
    for (const auto& lane : project.select_nodes("/Project/Arrangement/Lanes/Lanes")) {
        const auto role = trackRole.at(lane.node().attribute("track").value());
        for (const auto& clip : lane.node().child("Clips").children("Clip")) {
            const auto audio = clip.child("Warps").child("Audio");
            const auto file = audio.child("File");
            const std::string path = file.attribute("path").value();
            // Embedded audio: the path is an entry of the archive, and its bytes equal the copy
            // written beside the project.
            EXPECT_FALSE(file.attribute("external").as_bool()) << path;
            ASSERT_TRUE(entries.count(path)) << path << " is not in the file";
            EXPECT_TRUE(entries.at(path).data == readFile(out / path)) << path;
            // A clip's song is the setlist entry whose id forms the clip's "Audio/<id>/" path
            // prefix.
            const auto song = std::find_if(
                manifest.setlist.begin(), manifest.setlist.end(),
                [&](const auto& entry) { return path.rfind("Audio/" + entry.id() + "/", 0) == 0; });
            ASSERT_NE(song, manifest.setlist.end()) << path;
            // The audio file lasts as long as its song, endFrame minus startFrame.
            EXPECT_EQ(frames(audio.attribute("duration").value(), rate), song->endFrame - song->startFrame)
                << path;
            EXPECT_EQ(audio.attribute("sampleRate").as_llong(), rate);
            // Each clip is reduced to role, path, start and length in frames, and the set of them
            // is compared with expectedClips.
            found.insert({role, path, frames(clip.attribute("time").value(), rate),
                          frames(clip.attribute("duration").value(), rate)});
        }
    }
    EXPECT_EQ(found, expected);

    // Tempo and meter: each song's own map at its show start, up to where the next song starts.
    const auto [tempos, meters] = test::expectedTempo(manifest, package);
    ASSERT_GE(meters.size(), 4u);  // the demonstration show changes to 6/8 in its last song
    const auto arrangement = project.child("Project").child("Arrangement");
    EXPECT_STREQ(arrangement.child("TempoAutomation").child("Target").attribute("parameter").value(),
                 project.child("Project").child("Transport").child("Tempo").attribute("id").value());
    // The automation counts in beats; its tempos turn them into seconds.
    std::vector<std::pair<double, double>> beatTempo;  // beat, bpm
    for (const auto& point : arrangement.child("TempoAutomation").children("RealPoint"))
        beatTempo.push_back({point.attribute("time").as_double(), point.attribute("value").as_double()});
    // Converts a beat to show frames by adding up each tempo segment that starts before it: the
    // beats up to the next point, or to the target beat, times 60 over that tempo. With points (0,
    // 120) and (4, 60), beat 6 takes 4 × 60 / 120 = 2 s plus 2 × 60 / 60 = 2 s, so 4 s or 192000
    // frames at 48000. The points must be in beat order.
    const auto frameAtBeat = [&](double beat) {
        double seconds = 0;
        for (std::size_t i = 0; i < beatTempo.size() && beatTempo[i].first < beat; ++i) {
            const auto until = i + 1 < beatTempo.size() ? std::min(beat, beatTempo[i + 1].first) : beat;
            seconds += (until - beatTempo[i].first) * 60 / beatTempo[i].second;
        }
        return std::llround(seconds * static_cast<double>(rate));
    };
    std::set<std::pair<std::int64_t, double>> tempoPoints;
    for (const auto& [beat, bpm] : beatTempo) {
        const auto frame = frameAtBeat(beat);
        // Matched against the exact tempo within the written precision; the bridging bars between
        // songs are the import test's to check.
        const auto match = std::find_if(tempos.begin(), tempos.end(), [&](const auto& tempo) {
            return tempo.first == frame && std::abs(tempo.second - bpm) < 1e-6;
        });
        // Only points that match an expected tempo are kept. Extra points pass, but every expected
        // one must appear for the sets to be equal.
        if (match != tempos.end()) tempoPoints.insert(*match);
    }
    EXPECT_EQ(tempoPoints, tempos);
    std::set<std::tuple<std::int64_t, std::int64_t, std::int64_t>> meterPoints;
    for (const auto& point : arrangement.child("TimeSignatureAutomation").children("TimeSignaturePoint")) {
        const std::tuple<std::int64_t, std::int64_t, std::int64_t> meter{
            frameAtBeat(point.attribute("time").as_double()), point.attribute("numerator").as_llong(),
            point.attribute("denominator").as_llong()};
        // Meter points must match frame, numerator and denominator exactly; extra points are
        // ignored in the same way.
        if (meters.count(meter)) meterPoints.insert(meter);
    }
    EXPECT_EQ(meterPoints, meters);

    // Markers: every song start by title and every cue of cues.csv by its label at its show sample.
    std::multiset<std::pair<std::int64_t, std::string>> markers, expectedMarkers;
    // A multiset, so two markers with the same frame and name both count.
    for (const auto& marker : arrangement.child("Markers").children("Marker"))
        markers.insert({frames(marker.attribute("time").value(), rate), marker.attribute("name").value()});
    for (const auto& song : manifest.setlist) expectedMarkers.insert({song.startFrame, song.title});
    std::stringstream cues(readFile(package / "cues.csv"));
    std::string line;
    std::getline(cues, line);  // the header
    std::size_t cueCount = 0;
    while (std::getline(cues, line)) {
        // "entry","song","revision","cue","tick","song_sample","show_sample",… without quotes inside in the
        // demo
        std::vector<std::string> fields;
        // The row's last character, the carriage return that getline leaves on CRLF rows, is
        // dropped before the split.
        std::stringstream row(line.substr(0, line.size() - 1));
        for (std::string field; std::getline(row, field, ',');)
            fields.push_back(field.substr(1, field.size() - 2));
        expectedMarkers.insert({std::stoll(fields.at(6)), fields.at(3)});
        ++cueCount;
    }
    // At least ten cues, so the comparison covers more than the song starts.
    EXPECT_GE(cueCount, 10u);
    EXPECT_EQ(markers, expectedMarkers);

    pugi::xml_document metadata;
    ASSERT_TRUE(metadata.load_string(entries.at("metadata.xml").data.c_str()));
    // The metadata's title is the show's.
    EXPECT_STREQ(metadata.child("MetaData").child("Title").text().get(), "Velmora Demo Night");
}

TEST(CorvaneDAWProject, AboveTheEmbeddingLimitTheFileReferencesTheAudioBesideIt) {
    test::HandoffPackages packages;
    TempDir place;
    const auto out = place / "Handoff";
    const auto result = test::runProgram(
        test::corvaneProgram(),
        {packages.first().string(), out.string(), "--targets", "cubase", "--embed-limit", "1"});
    ASSERT_EQ(result.status, 0) << result.err;
    const fs::path dawProject = json::parse(result.out)["output"].get<std::string>();
    EXPECT_EQ(dawProject, out / "Test Show.dawproject");
    const auto entries = readZip(dawProject);
    EXPECT_EQ(entries.size(), 2u);  // project.xml and metadata.xml only
    pugi::xml_document project;
    ASSERT_TRUE(project.load_string(entries.at("project.xml").data.c_str()));
    std::set<std::string> paths;
    for (const auto& file : project.select_nodes("//Audio/File")) {
        EXPECT_TRUE(file.node().attribute("external").as_bool());
        const std::string path = file.node().attribute("path").value();
        // The paths are relative and resolve against the project's folder.
        EXPECT_EQ(fs::path(path).is_relative(), true) << path;
        EXPECT_TRUE(fs::is_regular_file(dawProject.parent_path() / path)) << path;
        paths.insert(path);
    }
    // All seven audio files of the two songs are referenced, the set the run below embeds.
    EXPECT_EQ(paths, (std::set<std::string>{"Audio/e1/bass.wav", "Audio/e1/click.wav", "Audio/e1/drums.wav",
                                            "Audio/e2/bass.wav", "Audio/e2/click.wav", "Audio/e2/drums.wav",
                                            "Audio/e2/keys.wav"}));
    // The README asks to keep the project and its audio together only in this case.
    EXPECT_NE(readFile(out / "README.txt").find("keep the two together"), std::string::npos);

    // Under the limit the same show carries its audio inside.
    const auto inside = place / "Inside";
    ASSERT_EQ(test::runProgram(test::corvaneProgram(),
                               {packages.first().string(), inside.string(), "--targets", "cubase"})
                  .status,
              0);
    // Under the default limit: the two XML files and the seven audio entries.
    EXPECT_EQ(readZip(inside / "Test Show.dawproject").size(), 9u);
    EXPECT_EQ(readFile(inside / "README.txt").find("keep the two together"), std::string::npos);
}

}  // namespace
}  // namespace oravi
