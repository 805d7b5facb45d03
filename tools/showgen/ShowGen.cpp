// velmora-showgen <out-folder> --songs N --stems M --seconds L [--rate 48000] [--bits 24]
//                 [--channels 2] [--reuse-revision]
//
// Writes a synthetic show for tests and benchmarks: "show.json" plus N song folders of M stems of
// L seconds each. Every stem holds different pseudo-random audio, so no two files share a
// fingerprint and nothing can be skipped when hashing. Stems are named after their roles
// (stem01.wav feeds role stem01) and bounced from a common start; each song has worksheet tempo
// events, one cue, and its own timecode block. With --reuse-revision the first song's revision is
// played a second time at the end of the setlist.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/JSONText.h"
#include "base/Parallel.h"
#include "common/Noise.h"
#include "common/WaveFile.h"
#include "model/ShowProject.h"
#include "model/Validation.h"

namespace fs = std::filesystem;
using namespace oravi;
using namespace oravi::tools;

namespace {

// Turns the command line into Options, builds and validates the ShowProject worksheet in memory,
// then creates the song folders, writes every stem WAV in parallel, and writes show.json only once
// all stems have succeeded. The worksheet is built before anything touches the disk, so bad sizes
// or a setlist that overflows the timecode day stop the run with an empty output folder. Argument
// and sizing errors are std::invalid_argument, which main reports with the usage text and exit
// code 2; other failures exit with 1.
struct Options {
    fs::path output;
    int songs = 0;
    int stems = 0;
    double seconds = 0;
    int rate = 48000;
    int bits = 24;
    int channels = 2;
    bool reuseRevision = false;
};

const char* usage =
    "usage: velmora-showgen <out-folder> --songs N --stems M --seconds L [--rate 48000] [--bits 24] "
    "[--channels 2] [--reuse-revision]\n";

template <typename Number>
Number number(const std::string& option, const std::string& text) {
    // Parses the whole text or throws: "12x" fails because end stops short of the text's end, and
    // an empty string or a leading space fails with an error code.
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        throw std::invalid_argument(option + " needs a number, not \"" + text + "\"");
    return value;
}

Options parse(int argc, char** argv) {
    if (argc < 2) throw std::invalid_argument("no output folder");
    Options options;
    options.output = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--reuse-revision") {
            options.reuseRevision = true;
            continue;
        }
        // Points at the int field the option fills; nullptr means the option is either --seconds
        // or unknown. A repeated option keeps its last value.
        int* whole = option == "--songs"      ? &options.songs
                     : option == "--stems"    ? &options.stems
                     : option == "--rate"     ? &options.rate
                     : option == "--bits"     ? &options.bits
                     : option == "--channels" ? &options.channels
                                              : nullptr;
        if (!whole && option != "--seconds") throw std::invalid_argument("unknown option " + option);
        // An option given as the last argument has no value to read.
        if (i + 1 >= argc) throw std::invalid_argument(option + " needs a value");
        const std::string value = argv[++i];
        if (whole)
            *whole = number<int>(option, value);
        else
            options.seconds = number<double>(option, value);
    }
    if (options.songs < 1 || options.songs > 500) throw std::invalid_argument("--songs must be 1 to 500");
    if (options.stems < 1 || options.stems > 256) throw std::invalid_argument("--stems must be 1 to 256");
    if (options.rate != 44100 && options.rate != 48000 && options.rate != 88200 && options.rate != 96000)
        throw std::invalid_argument("--rate must be 44100, 48000, 88200 or 96000");
    if (options.channels < 1 || options.channels > 2)
        throw std::invalid_argument("--channels must be 1 or 2");
    if (options.bits != 16 && options.bits != 24 && options.bits != 32)
        throw std::invalid_argument("--bits must be 16, 24 or 32");
    if (!(options.seconds > 0 && options.seconds <= 3600))
        throw std::invalid_argument("--seconds must be above 0, at most 3600");
    // One port per channel for every stem role, and one for the click.
    if (options.stems * options.channels + 1 > 256)
        throw std::invalid_argument("--stems × --channels must leave a port for the click (256 ports)");
    return options;
}

// Zero-pads to at least width digits and never truncates: numbered("song", 7, 3) is "song007",
// numbered("e", 1000, 3) is "e1000".
std::string numbered(const std::string& prefix, int number, int width) {
    auto digits = std::to_string(number);
    if (static_cast<int>(digits.size()) < width)
        digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    return prefix + digits;
}

std::string stemRole(int stem) { return numbered("stem", stem, 2); }
std::string songID(int song) { return numbered("song", song, 3); }

ShowProject worksheet(const Options& options, std::int64_t frames) {
    ShowProject project;
    project.title = "Synthetic show: " + std::to_string(options.songs) + " songs × " +
                    std::to_string(options.stems) + " stems";
    project.sampleRate = options.rate;
    project.timecodeFPS = 30;
    // Ports are assigned in stem order, one per channel. With 3 stereo stems, stem01 gets 1 and 2,
    // stem02 gets 3 and 4, stem03 gets 5 and 6, and the click gets 7.
    std::int64_t port = 1;
    for (int stem = 1; stem <= options.stems; ++stem) {
        ShowProject::Patch row{stemRole(stem), ShowProject::Destination::foh, {}};
        for (int channel = 0; channel < options.channels; ++channel) row.ports.push_back(port++);
        project.patch.push_back(row);
    }
    project.patch.push_back({"click", ShowProject::Destination::iem, {port}});

    // One tempo map and one "Start" cue are copied into every song's single revision "take1".
    const TempoMap tempo{960, {{0, 500000}}, {{0, 4, 4}}};
    for (int song = 1; song <= options.songs; ++song) {
        ShowProject::Revision revision;
        revision.id = "take1";
        revision.title = "Take 1";
        revision.folder = "Songs/" + songID(song);
        revision.commonStart = true;
        revision.tempo = tempo;
        revision.cues = {{0, "Start"}};
        project.songs.push_back({songID(song), "Song " + std::to_string(song), {revision}});
    }

    // Each entry gets its own timecode block, a second apart.
    const auto block = (frames * project.timecodeFPS + options.rate - 1) / options.rate + project.timecodeFPS;
    const auto entries = options.songs + (options.reuseRevision ? 1 : 0);
    // One day holds 30 × 86400 timecode frames; all entries, including the reused one, must fit
    // end to end.
    if (block * entries > project.timecodeFPS * 86400)
        throw std::invalid_argument("the setlist does not fit in one day of timecode");
    for (int entry = 0; entry < entries; ++entry) {
        // The only entry past the song count is the --reuse-revision replay of song 1.
        const int song = entry < options.songs ? entry + 1 : 1;
        project.setlist.push_back({numbered("e", entry + 1, 3), songID(song), "take1", 0, block * entry});
    }
    // Called before any folder is created, so anything it throws leaves the disk untouched.
    Velmora::validate(project);
    return project;
}

// Raw pseudo-random sample bytes, written in large blocks: any bit pattern is valid integer PCM.
void writeStem(const fs::path& path, const Options& options, std::int64_t frames, std::uint64_t seed) {
    const WaveFormat format{options.channels, options.rate, options.bits};
    WaveFile file(path, format, static_cast<std::uint64_t>(frames));
    Noise noise(seed);
    // 8 MiB per block; only the last block can be shorter.
    constexpr std::size_t blockBytes = 8 << 20;
    std::vector<std::uint64_t> block(blockBytes / sizeof(std::uint64_t));
    auto remaining = static_cast<std::uint64_t>(frames) * static_cast<std::uint64_t>(format.bytesPerFrame());
    while (remaining > 0) {
        const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, blockBytes));
        // Rounds up to whole words, so a 6-byte tail still draws one word; append writes only the
        // first size bytes of it.
        const auto words = (size + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t);
        for (std::size_t i = 0; i < words; ++i) block[i] = noise.next();
        file.append(reinterpret_cast<const std::uint8_t*>(block.data()), size);
        remaining -= size;
    }
    file.finish();
}

int run(const Options& options) {
    std::error_code error;
    // The error_code overloads keep a failing check from throwing; a path whose existence cannot
    // be checked counts as absent here, and create_directories below will throw if it is unusable.
    if (fs::exists(options.output, error) && !fs::is_empty(options.output, error))
        throw std::invalid_argument(options.output.string() + " exists and is not empty");
    // Rounds to the nearest frame, so 0.00001 s at 44100 Hz gives 0.441, which rounds to 0 and is
    // rejected.
    const auto frames = static_cast<std::int64_t>(std::llround(options.seconds * options.rate));
    if (frames < 1) throw std::invalid_argument("--seconds gives no sample frame");
    const auto project = worksheet(options, frames);

    fs::create_directories(options.output);
    const auto stems = static_cast<std::size_t>(options.songs) * static_cast<std::size_t>(options.stems);
    for (int song = 1; song <= options.songs; ++song)
        fs::create_directories(options.output / "Songs" / songID(song));
    // One slot per stem task, so each worker writes only its own entry and needs no lock.
    std::vector<std::string> failures(stems);
    parallelFor(stems, [&](std::size_t i) {
        // Task index maps song-major: with 4 stems, i = 9 is song 3, stem 2.
        const int song = static_cast<int>(i) / options.stems + 1;
        const int stem = static_cast<int>(i) % options.stems + 1;
        try {
            writeStem(options.output / "Songs" / songID(song) / (stemRole(stem) + ".wav"), options, frames,
                      static_cast<std::uint64_t>(i) + 1);
        } catch (const std::exception& failure) {
            failures[i] = failure.what();
        }
    });
    // Checked only after every task has finished; the lowest-indexed failure is rethrown and
    // show.json is then never written.
    for (const auto& failure : failures)
        if (!failure.empty()) throw std::runtime_error(failure);

    // Binary mode keeps the "\n" from being translated on platforms that rewrite line endings.
    std::ofstream out(options.output / "show.json", std::ios::binary);
    out << json(nlohmann::json(project)) << "\n";
    // Flushing surfaces write errors before the summary claims success.
    if (!out.flush()) throw std::runtime_error("cannot write " + (options.output / "show.json").string());

    const WaveFormat format{options.channels, options.rate, options.bits};
    // Counts sample data only, not the WAV headers, so actual file sizes are somewhat larger.
    const auto bytes =
        static_cast<std::uint64_t>(frames) * static_cast<std::uint64_t>(format.bytesPerFrame()) * stems;
    std::cout << (options.output / "show.json").string() << ": " << options.songs << " songs × "
              << options.stems << " stems, " << bytes << " bytes of audio\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(parse(argc, argv));
    } catch (const std::invalid_argument& error) {
        std::cerr << "velmora-showgen: " << error.what() << "\n" << usage;
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "velmora-showgen: " << error.what() << "\n";
        return 1;
    }
}
