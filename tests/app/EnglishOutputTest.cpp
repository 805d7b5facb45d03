// A crew that chose English reads every failure and every problem in English: each fixture below
// produces one, and nothing the program prints may hold a Chinese character. The fixtures' own
// names are ASCII, so any Han character or full-width mark in the output is one of ours.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/RunProgram.h"
#include "support/SMFBuilder.h"
#include "support/ShowFixture.h"
#include "support/TempDir.h"

namespace oravi {
namespace {

namespace fs = std::filesystem;
using test::ShowFixture;

// The first code point of `text` from CJK ideographs, CJK punctuation (「」。、) or full-width forms
// (／，：), or an empty string.
std::string firstChinese(const std::string& text) {
    // Walks text one UTF-8 sequence at a time. Example: 「 is E3 80 8C. The lead byte gives length
    // 3 and keeps 0xE3 & 0x0F = 3; the two continuation bytes shift in to make 0x300C, which lies
    // in 0x3000 to 0x303F, so "「" is returned.
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // A sequence cut off at the end of the text is shortened, so the loop never reads past the
        // last byte.
        length = std::min(length, text.size() - at);
        // 0x7F >> length keeps 5, 4 or 3 payload bits for sequences of 2, 3 or 4 bytes.
        char32_t point = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t i = 1; i < length; ++i) point = (point << 6) | (text[at + i] & 0x3F);
        if ((point >= 0x3000 && point <= 0x303F) || (point >= 0x3400 && point <= 0x9FFF) ||
            (point >= 0xFF00 && point <= 0xFFEF))
            return text.substr(at, length);
        at += length;
    }
    return {};
}

// One fault to provoke, named for the generated test name.
struct Case {
    const char* name;
    std::function<void(ShowFixture&)> prepare;  // makes the fault on a clean show
    bool exportToo = false;                     // also run --export, whose checks come after loading
};

const std::vector<Case>& cases() {
    // Built once; ValuesIn copies each Case into its own test.
    static const std::vector<Case> table{
        {"unrecognised role",
         [](ShowFixture& show) {
             // The stem's name matches no known role.
             show.addStem("songs/a", "99 Kazoo.wav", test::pcmFormat(1, 48000, 16), 48000, std::nullopt, 5);
         }},
        {"sample rate",
         [](ShowFixture& show) {
             // 44100 Hz drums beside 48000 Hz bass puts two sample rates in one song.
             show.addStem("songs/a", "drums.wav", test::pcmFormat(2, 44100, 24), 44100);
             show.addStem("songs/a", "bass.wav", test::pcmFormat(1, 48000, 16), 48000, std::nullopt, 2);
         }},
        {"8-bit stem and channel count",
         [](ShowFixture& show) {
             show.addStem("songs/a", "drums.wav", test::pcmFormat(1, 48000, 8), 48000);
             show.addStem("songs/a", "bass.wav", test::pcmFormat(2, 48000, 16), 48000, std::nullopt, 2);
         }},
        {"start not confirmed, offset out of range, named stem missing",
         [](ShowFixture& show) {
             show.addDefaultStems("songs/a");
             show.revision().erase("commonStart");
             // An offset of -5 frames, and a named stem with no file behind it.
             show.revision()["stems"] = {{"drums.wav", {{"frames", -5}}}, {"gone.wav", {{"role", "bass"}}}};
         }},
        {"two stems of one role, identical content",
         [](ShowFixture& show) {
             show.addDefaultStems("songs/a");
             show.addStem("songs/a", "bass 2.wav", test::pcmFormat(1, 48000, 16), 48000, std::nullopt, 2);
         }},
        {"length, tempo and cue outside the audio",
         [](ShowFixture& show) {
             show.addDefaultStems("songs/a");
             // The song is cut to 24000 frames while a tempo change and a cue are placed at ticks
             // far past that length.
             show.revision()["lengthFrames"] = 24000;
             show.revision()["tempo"]["tempos"].push_back(
                 {{"tick", 960000}, {"microsecondsPerQuarter", 400000}});
             show.revision()["cues"] = {{{"name", "Late"}, {"tick", 96000}}};
         }},
        {"broken MIDI file",
         [](ShowFixture& show) {
             show.addDefaultStems("songs/a");
             show.revision().erase("tempo");
             show.revision()["midiFile"] = "tempo.mid";
             // Six bytes: the header tag and the start of its length, with nothing after it.
             test::writeFile(show.path("songs/a/tempo.mid"), {'M', 'T', 'h', 'd', 0, 0});
         }},
        {"empty song folder", [](ShowFixture& show) { fs::create_directories(show.path("songs/a")); }},
        {"overlap too long",
         [](ShowFixture& show) {
             show.addDefaultStems("songs/a");
             // e2 overlaps the previous entry by 48000 frames, the whole length of v1.
             show.worksheet["setlist"].push_back({{"id", "e2"},
                                                  {"song", "a"},
                                                  {"revision", "v1"},
                                                  {"overlapFrames", 48000},
                                                  {"timecodeStartFrame", 1000}});
         }},
        {"timecode blocks overlap",
         [](ShowFixture& show) {
             show.addDefaultStems("songs/a");
             // e2's timecode starts at frame 10, inside the first entry's block.
             show.worksheet["setlist"].push_back({{"id", "e2"},
                                                  {"song", "a"},
                                                  {"revision", "v1"},
                                                  {"overlapFrames", 0},
                                                  {"timecodeStartFrame", 10}});
         }},
        {"sample rate of the show", [](ShowFixture& show) { show.worksheet["sampleRate"] = 32000; }},
        {"export inside the source folder", [](ShowFixture& show) { show.addDefaultStems("songs/a"); }, true},
    };
    return table;
}

class EnglishOutput : public ::testing::TestWithParam<Case> {};

TEST_P(EnglishOutput, HoldsNoChineseText) {
    ShowFixture show;
    test::TempDir config;
    // The fault is made before save, so it is in the worksheet file that the program reads.
    GetParam().prepare(show);
    show.save();
    const std::map<std::string, std::optional<std::string>> english{
        {"ORAVI_SHOW_LANG", "en"}, {"XDG_CONFIG_HOME", config.path().string()}};
    std::vector<std::vector<std::string>> runs{{"--inspect", show.worksheetPath().string()},
                                               {"--levels", show.worksheetPath().string()}};
    if (GetParam().exportToo)
        runs.push_back({"--export", show.worksheetPath().string(), show.path("pkg").string()});
    for (const auto& arguments : runs) {
        const auto result = test::runProgram(test::velmoraProgram(), arguments, english);
        // Output and error are joined, so a Chinese character on either stream fails the test.
        const auto printed = result.out + result.err;
        EXPECT_EQ(firstChinese(printed), "") << arguments.front() << " printed:\n" << printed;
        // Every run must print something; a silent run would pass the Chinese check without
        // showing any message.
        EXPECT_FALSE(printed.empty()) << arguments.front();
    }
}

INSTANTIATE_TEST_SUITE_P(EveryFailureAndProblem, EnglishOutput, ::testing::ValuesIn(cases()),
                         [](const auto& info) {
                             std::string name;
                             // Test names may hold only letters, digits and underscores, so "8-bit
                             // stem and channel count" becomes "8_bit_stem_and_channel_count".
                             for (const char c : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

}  // namespace
}  // namespace oravi
