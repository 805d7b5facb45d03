// velmora-demo-audio <worksheet-folder> <output-folder>
//
// Builds the demonstration shows into the application bundle: reads "Show.json" and "Tour30.json"
// from the worksheet folder, checks that every revision they name matches a song folder this tool
// knows how to make (same tempo source, length, origin and offsets), renders those folders' stems
// and MIDI tempo files into the output folder, and copies the worksheets beside them. The output is
// the same, byte for byte, on every run.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/Parallel.h"
#include "common/WaveFile.h"
#include "demo/Arrangement.h"
#include "demo/BeatGrid.h"
#include "demo/SongRecipe.h"
#include "model/ShowProject.h"
#include "model/Validation.h"
#include "tempo/SampleClock.h"

namespace fs = std::filesystem;
using namespace oravi;
using namespace oravi::tools;

namespace {

const std::vector<std::string> worksheetNames{"Show.json", "Tour30.json"};

// Reads the whole file as raw bytes and throws with the path if it cannot be opened.
std::vector<std::uint8_t> readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The last bar's end plus the release tail every stem keeps: at 48000 Hz, 0.6 s adds 28800 frames.
std::int64_t stemEndFrame(const BeatGrid& grid, int sampleRate) {
    return grid.endFrame() + static_cast<std::int64_t>(tailSeconds * sampleRate);
}

// barTick throws out_of_range when firstBar lies beyond the bar after the song's last.
std::int64_t stemStartFrame(const BeatGrid& grid, const StemRecipe& stem) {
    return grid.frameAt(grid.barTick(stem.firstBar));
}

// Fails naming the worksheet and revision when the worksheet describes the folder differently from
// how it is rendered: audio that does not follow the worksheet's tempo would load cleanly and sound
// wrong, so this is caught here rather than by ear.
void checkRevision(const std::string& worksheet, const ShowProject::Revision& revision,
                   const SongRecipe& song, int sampleRate) {
    // Throws, so each check stops at the first disagreement and names the worksheet, the revision
    // and its folder.
    const auto fail = [&](const std::string& what) {
        throw std::runtime_error(worksheet + ", revision \"" + revision.id + "\" in " + revision.folder +
                                 ": " + what);
    };
    // With a tempo.mid, the revision must name exactly that file and carry no tempo events;
    // otherwise it must name no MIDI file and carry events equal to the recipe's map.
    if (song.smf ? (revision.midiFile != "tempo.mid" || revision.tempo)
                 : (revision.midiFile || revision.tempo != song.tempo))
        fail(song.smf ? "the folder's tempo comes from \"tempo.mid\""
                      : "the worksheet tempo differs from the rendered one");
    if (revision.lengthFrames != song.lengthFrames)
        fail("lengthFrames differs from the rendered song length");
    // BWF folders need bwfOrigin equal to the recipe's time reference and no true commonStart;
    // common-start folders need commonStart true and no bwfOrigin, even when their files still
    // carry bext stamps.
    if (song.origin == Origin::bwf) {
        if (revision.bwfOrigin != song.timeReference || revision.commonStart.value_or(false))
            fail("the stems are placed by their BWF time references from bwfOrigin " +
                 std::to_string(song.timeReference.value_or(0)));
    } else if (revision.bwfOrigin || !revision.commonStart.value_or(false)) {
        fail("the stems share a common start (commonStart true, no bwfOrigin)");
    }
    const auto clock = song.tempo.clock(sampleRate);
    const BeatGrid grid(clock, song.bars);
    // Only stems marked manual expect an offset, which is the frame where their first bar falls.
    std::map<std::string, std::int64_t> offsets;
    for (const auto& stem : song.stems)
        if (stem.manual) offsets[stem.file] = stemStartFrame(grid, stem);
    std::map<std::string, std::int64_t> written;
    // A missing stems map counts as empty, which only matches a folder with no manual stems.
    for (const auto& [file, placement] :
         revision.stems.value_or(std::map<std::string, ShowProject::Placement>{})) {
        if (placement.role) fail("\"" + file + "\" needs no role: its name gives it");
        if (!placement.frames) fail("\"" + file + "\" has a placement without frames");
        written[file] = *placement.frames;
    }
    // Comparing the maps catches missing, extra and wrong entries alike; the message lists every
    // expected offset.
    if (written != offsets) {
        std::string expected;
        for (const auto& [file, frames] : offsets) expected += " \"" + file + "\": " + std::to_string(frames);
        fail("the stems map must give exactly these offsets:" + expected);
    }
}

// A late-entering stem that no offset or time reference places would be put at the song start.
void checkRecipe(const SongRecipe& song, int sampleRate) {
    // Checks the recipe against itself: valid tempo, meters on bar starts, a length that covers
    // the stems, and offsets for late stems.
    song.tempo.validate();
    const auto clock = song.tempo.clock(sampleRate);
    const BeatGrid grid(clock, song.bars);
    for (const auto& meter : song.tempo.meters) {
        // A meter change past the rendered bars cannot break the grid; otherwise it must fall on a
        // beat with index 0.
        bool onBar = meter.tick >= grid.endTick();
        for (const auto& beat : grid.beats()) onBar = onBar || (beat.index == 0 && beat.tick == meter.tick);
        if (!onBar) throw std::logic_error(song.folder + ": a meter change must start a bar");
    }
    // Without this check, the slice of the song-length track taken in render would run past its
    // end.
    if (song.lengthFrames && *song.lengthFrames < stemEndFrame(grid, sampleRate))
        throw std::logic_error(song.folder + ": lengthFrames is shorter than the stems");
    for (const auto& stem : song.stems)
        if (song.origin == Origin::commonStart && stem.firstBar > 0 && !stem.manual)
            throw std::logic_error(song.folder + "/" + stem.file + ": a late stem needs an offset");
}

// Renders each stem over the whole song, then keeps only the frames from its first bar to the end
// of the tail, so each file begins where its part enters. Returns the bytes written.
std::uint64_t render(const SongRecipe& song, const fs::path& folder, int sampleRate) {
    const auto clock = song.tempo.clock(sampleRate);
    const BeatGrid grid(clock, song.bars);
    const auto stemEnd = stemEndFrame(grid, sampleRate);
    // With no length given, the song ends where the stems do.
    const auto songFrames = song.lengthFrames.value_or(stemEnd);
    fs::create_directories(folder);
    std::uint64_t bytes = 0;
    for (const auto& stem : song.stems) {
        const auto start = stemStartFrame(grid, stem);
        const auto track = perform(song, grid, stem, songFrames, sampleRate);
        std::optional<std::uint64_t> timeReference;
        // Each file's bext reference is the session time plus the frame its audio starts at, so
        // time-stamped files still line up.
        if (song.timeReference) timeReference = *song.timeReference + static_cast<std::uint64_t>(start);
        // Each stem is written as 24-bit audio at the worksheets' sample rate.
        writeWave(folder / fs::path(stem.file), 24, track.slice(start, stemEnd - start), sampleRate,
                  timeReference);
        bytes += fs::file_size(folder / fs::path(stem.file));
    }
    if (song.smf) {
        // The MIDI tempo file covers the ticks up to the song's last frame.
        const auto smf = song.tempo.smf(clock.lastTickBefore(songFrames));
        std::ofstream out(folder / "tempo.mid", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(smf.data()), static_cast<std::streamsize>(smf.size()));
        // The stream state is checked after the write, so a failed open or write both end in one
        // error.
        if (!out) throw std::runtime_error("cannot write " + (folder / "tempo.mid").string());
        bytes += smf.size();
    }
    return bytes;
}

int run(const fs::path& source, const fs::path& output) {
    // Collects every folder either worksheet names, so a folder shared by both is checked per
    // revision but rendered once.
    std::set<std::string> used;
    std::optional<std::int64_t> sampleRate;
    for (const auto& name : worksheetNames) {
        const auto project = decodeShowProject(readBytes(source / name));
        Velmora::validate(project);
        // Both worksheets must give the same sample rate, since they share song folders.
        if (sampleRate && *sampleRate != project.sampleRate)
            throw std::runtime_error(
                "the demonstration worksheets share their song folders and so their sample rate");
        sampleRate = project.sampleRate;
        for (const auto& song : project.songs)
            for (const auto& revision : song.revisions) {
                const auto& songs = demoSongs();
                const auto recipe = std::find_if(songs.begin(), songs.end(), [&](const SongRecipe& r) {
                    return r.folder == revision.folder;
                });
                // A revision naming a folder with no recipe stops the run before anything is
                // deleted or written.
                if (recipe == songs.end())
                    throw std::runtime_error(name + " names folder " + revision.folder +
                                             ", which this tool does not make");
                checkRevision(name, revision, *recipe, static_cast<int>(*sampleRate));
                used.insert(recipe->folder);
            }
    }

    // Every recipe is checked before the output is touched, and jobs follow the order of
    // demoSongs.
    std::vector<const SongRecipe*> jobs;
    for (const auto& song : demoSongs())
        if (used.count(song.folder)) {
            checkRecipe(song, static_cast<int>(*sampleRate));
            jobs.push_back(&song);
        }
    // Start from nothing, so a renamed stem cannot linger next to its successor.
    for (const auto& song : jobs) fs::remove_all(output / fs::path(song->folder).begin()->string());

    // Each task writes only its own slot, so the parallel renders share no state; errors are kept
    // as text rather than thrown across threads.
    std::vector<std::uint64_t> sizes(jobs.size(), 0);
    std::vector<std::string> failures(jobs.size());
    parallelFor(jobs.size(), [&](std::size_t i) {
        try {
            sizes[i] = render(*jobs[i], output / jobs[i]->folder, static_cast<int>(*sampleRate));
        } catch (const std::exception& error) {
            failures[i] = jobs[i]->folder + ": " + error.what();
        }
    });
    // After all tasks finish, the first failure in job order is rethrown.
    for (const auto& failure : failures)
        if (!failure.empty()) throw std::runtime_error(failure);

    // The worksheets are copied only after every folder has rendered.
    for (const auto& name : worksheetNames)
        fs::copy_file(source / name, output / name, fs::copy_options::overwrite_existing);
    std::uint64_t total = 0;
    for (auto size : sizes) total += size;
    // Whole megabytes of 1000000 bytes, rounded down.
    std::cout << "demonstration shows: " << jobs.size() << " song folders, " << total / 1000000 << " MB\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Exits 2 on wrong usage and 1 on any error thrown by the run.
    if (argc != 3) {
        std::cerr << "usage: velmora-demo-audio <worksheet-folder> <output-folder>\n";
        return 2;
    }
    try {
        return run(argv[1], argv[2]);
    } catch (const std::exception& error) {
        std::cerr << "velmora-demo-audio: " << error.what() << "\n";
        return 1;
    }
}
