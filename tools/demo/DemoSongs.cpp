// The four song folders behind the demonstration shows. Each one shows a different way a studio
// hands over stems: a common bounce with one late entry set by hand, BWF time stamps from a session
// that starts at one hour, and a common bounce with a meter change.
#include "demo/SongRecipe.h"

namespace oravi::tools {

namespace {

TempoMap map(std::int64_t ppq, std::vector<TempoEvent> tempos, std::vector<MeterEvent> meters) {
    return TempoMap{ppq, std::move(tempos), std::move(meters)};
}

// 172800000 samples at 48 kHz is 01:00:00:00, where a session usually starts.
constexpr std::uint64_t sessionAtOneHour = 172800000;

}  // namespace

const std::vector<SongRecipe>& demoSongs() {
    static const std::vector<SongRecipe> songs{
        // 96 BPM, pushing to 104 at the chorus; worksheet tempo events. Bounced from one common
        // start but with BWF stamps left in the files; the lead enters a bar late by offset.
        SongRecipe{
            .folder = "Songs/harbour-lights",
            .tempo = map(960, {{0, 625000}, {15360, 576923}}, {{0, 4, 4}}),
            .smf = false,
            .bars = 8,
            .rootNote = 62,
            .chords = {{0, 4, 7}, {7, 11, 14}, {9, 12, 16}, {5, 9, 12}},
            .sections = {0, 1, 4, 7},
            .origin = Origin::commonStart,
            .timeReference = 158400000,
            .lengthFrames = 984000,
            .stems = {{"01 Drums.wav", Instrument::drums, 2, 0, false, 11},
                      {"02 Bass.wav", Instrument::bass, 1, 0, false, 12},
                      {"03 Keys.wav", Instrument::keys, 2, 0, false, 13},
                      {"04 Lead Vocal.wav", Instrument::lead, 1, 1, true, 14},
                      {"05 Guide.wav", Instrument::guide, 1, 0, false, 15}},
        },
        // 120 BPM straight; tempo from a MIDI file; placed by BWF time stamps.
        SongRecipe{
            .folder = "Songs/paper-moon/album",
            .tempo = map(480, {{0, 500000}}, {{0, 4, 4}}),
            .smf = true,
            .bars = 9,
            .rootNote = 60,
            .chords = {{-3, 0, 4}, {-7, -3, 0}, {0, 4, 7}, {-5, -1, 2}},
            .sections = {0, 1, 5},
            .origin = Origin::bwf,
            .timeReference = sessionAtOneHour,
            .lengthFrames = std::nullopt,
            .stems = {{"Bass DI.wav", Instrument::bass, 1, 0, false, 21},
                      {"Drum Kit.wav", Instrument::drums, 2, 0, false, 22},
                      {"Guide.wav", Instrument::guide, 1, 0, false, 23},
                      {"Lead Vocal.wav", Instrument::lead, 1, 1, false, 24},
                      {"Piano.wav", Instrument::keys, 2, 0, false, 25}},
        },
        // The live edit of the same song: a bar shorter, slowing to 112 BPM for the tag, a new
        // lead take and a choir from the chorus on.
        SongRecipe{
            .folder = "Songs/paper-moon/live",
            .tempo = map(480, {{0, 500000}, {11520, 535714}}, {{0, 4, 4}}),
            .smf = true,
            .bars = 8,
            .rootNote = 60,
            .chords = {{-3, 0, 4}, {-7, -3, 0}, {0, 4, 7}, {-5, -1, 2}},
            .sections = {0, 1, 4, 6},
            .origin = Origin::bwf,
            .timeReference = sessionAtOneHour,
            .lengthFrames = 816000,
            .stems = {{"BGV Choir.wav", Instrument::bgv, 1, 4, false, 31},
                      {"Bass DI.wav", Instrument::bass, 1, 0, false, 32},
                      {"Drum Kit.wav", Instrument::drums, 2, 0, false, 33},
                      {"Guide.wav", Instrument::guide, 1, 0, false, 34},
                      {"Lead Vocal.wav", Instrument::lead, 1, 1, false, 35},
                      {"Piano.wav", Instrument::keys, 2, 0, false, 36}},
        },
        // 84 BPM in 4/4, then a 6/8 bridge at 90; tempo from a MIDI file; one common bounce without
        // BWF stamps, the lead entering at the verse by offset and the guide pinned at 0 by hand.
        SongRecipe{
            .folder = "Songs/last-train",
            .tempo = map(960, {{0, 714286}, {15360, 666667}}, {{0, 4, 4}, {15360, 6, 8}}),
            .smf = true,
            .bars = 8,
            .rootNote = 64,
            .chords = {{0, 3, 7}, {-4, 0, 3}, {3, 7, 10}, {-2, 2, 5}},
            .sections = {0, 2, 4, 7},
            .origin = Origin::commonStart,
            .timeReference = std::nullopt,
            .lengthFrames = 984000,
            .stems = {{"Drums.wav", Instrument::drums, 2, 0, false, 41},
                      {"Guide Voice.wav", Instrument::guide, 1, 0, true, 42},
                      {"Keys Pad.wav", Instrument::keys, 2, 0, false, 43},
                      {"Lead Synth.wav", Instrument::lead, 1, 2, true, 44},
                      {"貝斯.wav", Instrument::bass, 1, 0, false, 45}},
        },
    };
    return songs;
}

}  // namespace oravi::tools
