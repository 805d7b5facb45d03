// "velmora --handoff" end to end, with our own handoff tool in the build's bundle.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>

#include "base/DestinationParts.h"
#include "base/FileIdentity.h"
#include "base/LossyUTF8.h"
#include "daw/FakeUtility.h"
#include "daw/HandoffPackages.h"
#include "package/PackageTables.h"
#include "package/PlaybackTimeline.h"
#include "support/Environment.h"
#include "support/FolderState.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace oravi {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;

// The note the handoff tool prints when it makes no AAF; the all target prints it as the second
// line after the DAWproject path.
const std::string proToolsNote =
    "No AAF was made for Pro Tools. The WAV files in Audio and the MIDI files in Tempo can still be "
    "imported.";

// packages gives two prepared show packages, place is the working folder every run starts in, and
// config is a private XDG_CONFIG_HOME so no user settings reach the program.
struct HandoffCommand : ::testing::Test {
    test::HandoffPackages packages;
    TempDir place;
    TempDir config;

    // Prefixes --handoff and sets ORAVI_SHOW_LANG. Relative operands resolve against place,
    // because the program starts there.
    test::ProgramResult velmora(const std::vector<std::string>& arguments,
                                const std::string& language = "en") {
        std::vector<std::string> all{"--handoff"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return test::runProgram(test::velmoraProgram(), all,
                                {{"ORAVI_SHOW_LANG", language}, {"XDG_CONFIG_HOME", config.path().string()}},
                                place.path().string());
    }
};

TEST_F(HandoffCommand, AllHandsTheWholeShowToTheFiveAndPrintsTheDAWprojectFileAndTheProToolsNote) {
    // Copied into place so the relative operand pkg names it and the test can read its timeline
    // and cues.
    fs::copy(packages.first(), place / "pkg", fs::copy_options::recursive);
    const auto result = velmora({"all", "pkg", "out"});  // relative to the working folder
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // The tool's output is the file a person opens: the DAWproject file, inside the folder.
    EXPECT_EQ(result.out, (place / "out" / "Test Show.dawproject").string() + "\n" + proToolsNote + "\n");

    const auto out = place / "out";
    for (const char* file :
         {"Markers.csv", "README.txt", "Show.RPP", "Test Show.dawproject", "Tempo/e1.mid", "Tempo/e2.mid"})
        EXPECT_TRUE(fs::is_regular_file(out / file)) << file;
    const auto project = readFile(out / "Show.RPP");
    const auto readme = readFile(out / "README.txt");
    // Every stem of the package is in the folder and named by the project.
    const auto timeline = PlaybackTimeline::load(place / "pkg");
    std::size_t stems = 0;
    for (const auto& entry : timeline.manifest.setlist) {
        for (const auto& stem : entry.stems) {
            const auto file = "Audio/" + entry.id() + "/" + stem.role + ".wav";
            EXPECT_TRUE(fs::is_regular_file(out / file)) << file;
            EXPECT_NE(project.find("\"" + file + "\""), std::string::npos) << file;
            ++stems;
        }
        // The README lists each song as two spaces, its id, two spaces and its title in double
        // quotes.
        EXPECT_NE(readme.find("  " + entry.id() + "  \"" + entry.title + "\""), std::string::npos)
            << entry.id();
    }
    EXPECT_EQ(stems, 5u);
    // Every cue of the package's table is a marker of the project.
    const auto cues = readFile(place / "pkg" / "cues.csv");
    std::size_t markers = 0;
    for (const std::string cue : {"Intro", "=Drop", "Say \"Hi\"", "Outro"}) {
        // csv writes the row as the package's table does. Its last two characters are cut so the
        // field alone is searched for in cues.csv.
        const auto row = csv({{cue}});  // as the package's table writes the field
        EXPECT_NE(cues.find(row.substr(0, row.size() - 2)), std::string::npos) << cue;
        // A marker name is written in double quotes unless it holds one, and then in single
        // quotes: Say "Hi" must appear as 'Say "Hi"' followed by a space, 0 and a line feed.
        const auto quoted = cue.find('"') == std::string::npos ? "\"" + cue + "\"" : "'" + cue + "'";
        EXPECT_NE(project.find(" " + quoted + " 0\n"), std::string::npos) << cue;
        ++markers;
    }
    EXPECT_EQ(markers, 4u);
    // The README has one section per DAW; Cubase and Nuendo 14 and later share a section.
    for (const char* section : {"\nAbleton Live\n", "\nCubase / Nuendo 14 and later\n", "\nNuendo 12\n",
                                "\nREAPER\n", "\nPro Tools\n"})
        EXPECT_NE(readme.find(section), std::string::npos) << section;
}

TEST_F(HandoffCommand, ResultWithoutTheProToolsNotePrintsExactlyOneLine) {
    // The reaper target prints the output folder and no Pro Tools note, so standard output is
    // exactly one line.
    const auto result = velmora({"reaper", packages.first().string(), (place / "r").string()});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, (place / "r").string() + "\n");
    EXPECT_TRUE(fs::is_regular_file(place / "r" / "Show.RPP"));
}

TEST_F(HandoffCommand, FiveOperandsHandOverOnlyThatSongAgainstTheEarlierPackage) {
    // Operands are target, package, output, earlier package and entry id. Only e2 is handed over,
    // and its README notes what changed against the earlier package.
    const auto result =
        velmora({"nuendo12", packages.second().string(), "upd", packages.first().string(), "e2"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, (place / "upd").string() + "\n");
    std::set<std::string> songs;
    for (const auto& item : fs::directory_iterator(place / "upd" / "Audio"))
        songs.insert(item.path().filename().string());
    EXPECT_EQ(songs, std::set<std::string>{"e2"});
    const auto readme = readFile(place / "upd" / "README.txt");
    EXPECT_NE(readme.find("drums.wav: changed"), std::string::npos) << readme;
    EXPECT_NE(readme.find("\nNuendo 12\n"), std::string::npos);  // nuendo12 reached the tool as "nuendo"
    // Show.RPP is missing because the target was Nuendo 12, not REAPER.
    EXPECT_FALSE(fs::exists(place / "upd" / "Show.RPP"));
}

// One rejected target spelling, the language it runs in and the exact standard error expected.
struct Unsupported {
    const char* target;
    const char* language;
    const char* message;
};

TEST_F(HandoffCommand, TargetsAreMatchedExactlyElseThisDAWIsNotSupported) {
    for (const auto& c :
         {Unsupported{"Reaper", "en", "This DAW is not supported.\n"},
          Unsupported{"Reaper", "zh", "不支援的DAW。\n"},
          Unsupported{"nuendo", "en", "This DAW is not supported.\n"},  // the tool's word, not ours
          Unsupported{"ALL", "zh", "不支援的DAW。\n"}}) {
        // Each rejection exits with 1, prints nothing to standard output and makes no output
        // folder.
        const auto result = velmora({c.target, packages.first().string(), "out"}, c.language);
        EXPECT_EQ(result.status, 1) << c.target;
        EXPECT_EQ(result.err, c.message) << c.target;
        EXPECT_EQ(result.out, "");
        EXPECT_FALSE(fs::exists(place / "out"));
    }
}

TEST_F(HandoffCommand, ToolFailureIsReportedAsTheToolsOwnText) {
    // The expected text is taken from PlaybackTimeline::load in the same language, so the test
    // pins only that the command passes that failure on unchanged, not its wording.
    const test::ScopedLanguage chinese("zh");
    fs::create_directories(place / "empty");
    std::string loader;
    try {
        PlaybackTimeline::load(place / "empty");
    } catch (const std::exception& error) {
        loader = error.what();
    }
    ASSERT_FALSE(loader.empty());
    // An empty folder cannot be loaded as a package. The error printed is that load failure's
    // text, on one line.
    const auto result = velmora({"live", "empty", "out"}, "zh");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, loader + "\n");
    EXPECT_EQ(result.out, "");
}

// An output that is not a new or an empty folder outside the package: refused with one line naming
// it, before anything is written anywhere.
struct Refusal {
    const char* name;
    // Prepares the case in `place` (which holds the package as "pkg") and returns the output operand.
    std::function<std::string(const fs::path& place)> setUp;
    std::string english;  // the message, "<output>" standing for the operand made absolute
};

TEST_F(HandoffCommand, OutputThatIsNotANewOrEmptyFolderOutsideThePackageIsRefusedBeforeAnythingIsWritten) {
    // The two message tails: one for outputs that exist and are not usable folders, one for
    // outputs that are or lie inside the package.
    const std::string onlyNewOrEmpty = "; a handoff is written only into a new folder or an empty one.";
    const std::string insideThePackage =
        " or lies inside it; hand off into a new or empty folder outside it.";
    // Each case prepares its folder on its own. The alias case reaches the package through a
    // symbolic link, so the package check must see through links. The dot case fails as not empty
    // because that folder holds pkg.
    const std::vector<Refusal> refusals{
        {"the root folder", [](const fs::path&) { return "/"; }, "\"/\" is the root folder" + onlyNewOrEmpty},
        {"the package itself", [](const fs::path&) { return "pkg"; },
         "\"<output>\" is the show package \"<pkg>\"" + insideThePackage},
        {"a new folder inside the package", [](const fs::path&) { return "pkg/handoff"; },
         "\"<output>\" is the show package \"<pkg>\"" + insideThePackage},
        {"a folder of the package", [](const fs::path&) { return "pkg/Songs"; },
         "\"<output>\" is the show package \"<pkg>\"" + insideThePackage},
        {"the package by a second path",
         [](const fs::path& place) {
             fs::create_directory_symlink(place / "pkg", place / "alias");
             return "alias/handoff";
         },
         "\"<output>\" is the show package \"<pkg>\"" + insideThePackage},
        {"a folder with something in it",
         [](const fs::path& place) {
             test::writeFile(place / "out" / "notes.txt", "mine");
             return "out";
         },
         "\"<output>\" is not empty" + onlyNewOrEmpty},
        {"a folder holding the package", [](const fs::path&) { return "."; },
         "\"<output>\" is not empty" + onlyNewOrEmpty},
        {"a symbolic link to an empty folder",
         [](const fs::path& place) {
             fs::create_directory(place / "empty");
             fs::create_directory_symlink(place / "empty", place / "out");
             return "out";
         },
         "\"<output>\" is a symbolic link" + onlyNewOrEmpty},
        {"a file",
         [](const fs::path& place) {
             test::writeFile(place / "out", "mine");
             return "out";
         },
         "\"<output>\" exists and is not a folder" + onlyNewOrEmpty},
        {"a FIFO",
         [](const fs::path& place) {
             ::mkfifo((place / "out").c_str(), 0600);
             return "out";
         },
         "\"<output>\" exists and is not a folder" + onlyNewOrEmpty},
        {"a name that is not UTF-8", [](const fs::path&) { return "out\xFF\xFE"; },
         "The output folder \"<output>\" has a name that is not valid UTF-8 text; choose another name."},
        {"a folder that does not exist", [](const fs::path&) { return "missing/out"; },
         "The folder \"<place>/missing\" does not exist; create it first, then hand off into it."},
    };
    // Entries a handoff writes at the top of its folder; after the root case none of them may
    // appear in /.
    const std::vector<std::string> rootEntries{"Audio", "Tempo", "Show.RPP", "Markers.csv", "README.txt"};
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        for (const std::string language : {"en", "zh"}) {
            // A new folder per case and language, so each refusal starts from the package alone.
            TempDir where;
            fs::copy(packages.first(), where / "pkg", fs::copy_options::recursive);
            const auto output = refusal.setUp(where.path());
            // Digests and names are taken after setUp. Comparing them after the run shows the
            // refusal wrote nothing, not even inside pkg.
            const auto package = test::digests(where / "pkg");
            const auto names = test::namesIn(where.path());
            const auto result =
                test::runProgram(test::velmoraProgram(), {"--handoff", "reaper", "pkg", output},
                                 {{"ORAVI_SHOW_LANG", language}, {"XDG_CONFIG_HOME", config.path().string()}},
                                 where.path().string());
            EXPECT_EQ(result.status, 1) << result.err;
            EXPECT_EQ(result.out, "");
            auto expected = refusal.english;
            // The output is made absolute through splitDestination and decoded with lossy UTF-8,
            // as the message prints it, so the non-UTF-8 case compares against the replaced name.
            const auto absolute = decodeUTF8Lossy(splitDestination(where / output).path().string());
            // Only the first occurrence of each mark is replaced, which is every occurrence in
            // these messages.
            for (const auto& [mark, text] : {std::pair<std::string, std::string>{"<output>", absolute},
                                             {"<pkg>", (where / "pkg").string()},
                                             {"<place>", where.path().string()}})
                if (const auto at = expected.find(mark); at != std::string::npos)
                    expected.replace(at, mark.size(), text);
            if (language == "en") {
                EXPECT_EQ(result.err, expected + "\n");
            } else {
                // The Chinese wording is not pinned. It must be one line, use the corner quote,
                // and not fall back to the English text.
                EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
                EXPECT_NE(result.err.find("」"), std::string::npos) << result.err;
                EXPECT_EQ(result.err.find("written only"), std::string::npos) << result.err;
            }
            EXPECT_EQ(test::digests(where / "pkg"), package);
            EXPECT_EQ(test::namesIn(where.path()), names);
            // The symbolic-link case must leave the folder the link points to empty.
            if (fs::is_directory(where / "empty")) EXPECT_TRUE(fs::is_empty(where / "empty"));
        }
    }
    // The root case is refused before any write: nothing a handoff makes appears in /, and no
    // staging folder is left there.
    for (const auto& entry : rootEntries) EXPECT_FALSE(fs::exists(fs::path("/") / entry)) << entry;
    for (const auto& item : fs::directory_iterator("/"))
        EXPECT_FALSE(item.path().filename().string().starts_with(".handoff-")) << item.path();
}

TEST_F(HandoffCommand, ExistingEmptyFolderReceivesTheHandoffAndNothingElseIsLeft) {
    fs::create_directory(place / "out");
    const auto result = velmora({"reaper", packages.first().string(), "out"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, (place / "out").string() + "\n");
    EXPECT_TRUE(fs::is_regular_file(place / "out" / "Show.RPP"));
    // Only out remains in place, so no staging folder or package is left beside it.
    EXPECT_EQ(test::namesIn(place.path()), std::set<std::string>{"out"});
}

TEST_F(HandoffCommand, HandedOffAudioIsACopyThatCanBeEditedWithoutHarmingThePackage) {
    fs::copy(packages.first(), place / "pkg", fs::copy_options::recursive);
    const auto result = velmora({"all", "pkg", "out"});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto handed = place / "out" / "Audio" / "e1" / "bass.wav";
    const auto packaged = place / "pkg" / "Songs" / "e1" / "bass.wav";
    ASSERT_TRUE(fs::is_regular_file(handed));
    EXPECT_EQ(test::readFile(handed), test::readFile(packaged));
    // Same bytes but a different file, and the packaged file still has one link, so the handoff
    // copied the audio rather than hard-linking it.
    EXPECT_FALSE(identityAt(handed)->sameFile(*identityAt(packaged)));
    EXPECT_EQ(fs::hard_link_count(packaged), 1u);
    {
        // As a DAW that edits in place would.
        std::fstream file(handed, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(static_cast<std::streamoff>(fs::file_size(handed) - 1));
        // Changes the last byte of the handed-off copy; --verify on the package must still pass
        // afterwards.
        file.put('\x55');
    }
    const auto verified = test::runProgram(test::velmoraProgram(), {"--verify", "pkg"},
                                           {{"ORAVI_SHOW_LANG", "en"}}, place.path().string());
    EXPECT_EQ(verified.status, 0) << verified.out << verified.err;
}

TEST_F(HandoffCommand, CancelDuringTheHandoffLeavesAnExistingEmptyFolderEmptyAndNoStaging) {
    // The bundle's handoff tool is a stand-in that begins the handoff, then the run is interrupted
    // as Ctrl+C would (to velmora alone, so the bridge must stop the tool itself).
    TempDir bundle;
    // velmora is copied into a bundle layout so its default tool path, Contents/Helpers/Corvane,
    // finds the script written below.
    const auto program = bundle / "Velmora.app" / "Contents" / "MacOS" / "velmora";
    fs::create_directories(program.parent_path());
    fs::copy_file(test::velmoraProgram(), program);
    // The script starts partial work in the staging folder, sends SIGINT to its parent velmora,
    // then waits. exec keeps the same pid for sleep, so the bridge has to stop that process
    // itself.
    test::writeScript(
        bundle / "Velmora.app" / "Contents" / "Helpers" / "Corvane",
        "#!/bin/sh\nmkdir \"$2/Audio\" && touch \"$2/Show.RPP\" \"$2/.Show.dawproject.partial\"\n"
        "kill -INT $PPID\nexec sleep 30\n");
    fs::create_directory(place / "out");
    const auto before = identityAt(place / "out");
    const auto result =
        test::runProgram(program.string(), {"--handoff", "all", packages.first().string(), "out"},
                         {{"ORAVI_SHOW_LANG", "en"}}, place.path().string());
    // 128 plus the signal number, 130 for SIGINT: the usual status for a process that ends through
    // a signal.
    EXPECT_EQ(result.status, 128 + SIGINT) << result.err;
    EXPECT_EQ(result.err, "Cancelled; nothing was written.\n");
    EXPECT_EQ(test::namesIn(place.path()), std::set<std::string>{"out"});
    EXPECT_EQ(test::namesIn(place / "out"), std::set<std::string>{});
    // Same identity as before, so the folder was not replaced by a renamed staging folder.
    EXPECT_EQ(identityAt(place / "out"), before);
}

TEST_F(HandoffCommand, WithStandardOutputClosedSaysTheHandoffWasWrittenAndWhere) {
    // The last argument closes standard output for the run, so printing the result fails with
    // EBADF after the folder is written. The message names the output operand as given, not made
    // absolute.
    const auto result =
        test::runProgram(test::velmoraProgram(), {"--handoff", "reaper", packages.first().string(), "out"},
                         {{"ORAVI_SHOW_LANG", "en"}}, place.path().string(), [] {
                             ::close(STDOUT_FILENO);
                             return std::optional<std::string>();
                         });
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "The handoff folder was written to \"out\", but the result could not be printed: " +
                              std::string(std::strerror(EBADF)) + ".\n");
    EXPECT_TRUE(fs::is_regular_file(place / "out" / "Show.RPP"));
}

TEST_F(HandoffCommand, EarlierPackageThatCannotBeLoadedIsNamedAsGiven) {
    // old is an empty folder and cannot be loaded as a package. The error quotes it as typed, is
    // one line long, and no upd folder is created.
    fs::create_directory(place / "old");
    for (const std::string language : {"en", "zh"}) {
        const auto result = velmora({"reaper", packages.second().string(), "upd", "old", "e2"}, language);
        EXPECT_EQ(result.status, 1);
        const std::string named =
            language == "en" ? "The earlier package \"old\" cannot be used: " : "原演出包「old」無法使用：";
        EXPECT_TRUE(result.err.starts_with(named)) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_FALSE(fs::exists(place / "upd"));
    }
}

}  // namespace
}  // namespace oravi
