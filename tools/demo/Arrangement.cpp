/*
 * Renders one stem of a demonstration song: `perform` allocates a track the length of the song and
 * dispatches on the stem's instrument to a player. Each player walks the beats of the grid, skips
 * bars before the stem's first bar, and places hits, notes or sung syllables at beat frames using
 * the song's chords and section starts. Bar 0 is the count-in, which only the drums' hats and the
 * guide's spoken counts fill. Randomness comes from `Noise` seeded by the stem, so the same recipe
 * always renders the same audio.
 */
#include "demo/Arrangement.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace oravi::tools {

namespace {

bool sectionStarts(const SongRecipe& song, int bar) {
    return std::find(song.sections.begin(), song.sections.end(), bar) != song.sections.end();
}

// Chords repeat in a cycle, one per bar: with 4 chords, bar 5 uses chord 1. The song needs at
// least one chord.
const std::vector<int>& chordOf(const SongRecipe& song, int bar) {
    return song.chords[static_cast<std::size_t>(bar) % song.chords.size()];
}

// Compound meters (6/8, 9/8, 12/8) swing in groups of three eighths.
bool compound(const Beat& beat) { return beat.denominator == 8 && beat.beatsInBar % 3 == 0; }

// Needs the grid to answer for the bar after `bar`, including after the last bar.
std::int64_t barFrames(const BeatGrid& grid, int bar) {
    return grid.frameAt(grid.barTick(bar + 1)) - grid.frameAt(grid.barTick(bar));
}

void playDrums(const SongRecipe& song, const BeatGrid& grid, const StemRecipe& stem, Track& track) {
    Noise noise(stem.seed);
    // The last bar gets no fill, since no section follows it.
    const int lastBar = grid.beats().back().bar;
    for (const auto& beat : grid.beats()) {
        if (beat.bar < stem.firstBar) continue;
        const bool countIn = beat.bar == 0;
        const bool fillBar = beat.bar < lastBar && sectionStarts(song, beat.bar + 1);
        const bool lastBeat = beat.index == beat.beatsInBar - 1;
        // An extra, louder hat hit marks the downbeat of each section after the count-in.
        if (beat.index == 0 && sectionStarts(song, beat.bar) && beat.bar > 0)
            hat(track, beat.frame, 0.35f, true, noise);
        if (compound(beat)) {
            // In 6/8 the kick falls on eighth 0 of every bar, plus eighth 5 in odd bars; the snare
            // is on eighth 3.
            if (!countIn && (beat.index == 0 || (beat.index == 5 && beat.bar % 2 == 1)))
                kick(track, beat.frame, 0.75f);
            if (!countIn && beat.index == 3) snare(track, beat.frame, 0.5f, noise);
            // The hats are accented on the first eighth of each group of three.
            hat(track, beat.frame, beat.index % 3 == 0 ? 0.16f : 0.1f, false, noise);
        } else {
            // In 4/4 the kick lands on beats 0 and 2; each such kick has a 30% chance of an extra
            // soft kick three quarters through its beat, except on the bar's last beat.
            if (!countIn && beat.index % 2 == 0) kick(track, beat.frame, 0.75f);
            if (!countIn && beat.index % 2 == 0 && lastBeat == false && noise.unit() < 0.3)
                kick(track, beat.frame + beat.frames * 3 / 4, 0.45f);
            // The snare is on the odd beats, left out on the last beat of a fill bar where the run
            // takes its place.
            if (!countIn && beat.index % 2 == 1 && !(fillBar && lastBeat))
                snare(track, beat.frame, 0.5f, noise);
            hat(track, beat.frame, 0.15f, false, noise);
            // An off-beat hat falls half way through every beat.
            hat(track, beat.frame + beat.frames / 2, 0.09f, lastBeat && !fillBar, noise);
        }
        // A snare run into every new section.
        if (fillBar && lastBeat && !countIn)
            for (int step = 0; step < 4; ++step)
                snare(track, beat.frame + beat.frames * step / 4, 0.25f + 0.08f * step, noise);
    }
}

void playBass(const SongRecipe& song, const BeatGrid& grid, const StemRecipe& stem, Track& track) {
    const Timbre timbre{{1.0f, 0.55f, 0.3f, 0.15f, 0.08f, 0.04f}, 0.004, 0.06, 1.2, 0.0, 0.0};
    for (const auto& beat : grid.beats()) {
        // Never before bar 1, so the count-in stays free of bass.
        if (beat.bar < std::max(1, stem.firstBar)) continue;
        // Two octaves under the song's root, moved by the chord's first tone.
        const double root = song.rootNote - 24 + chordOf(song, beat.bar)[0];
        const bool strong = beat.index == 0;
        const bool middle =
            compound(beat) ? beat.index == beat.beatsInBar / 2 : beat.index == beat.beatsInBar / 2;
        if (strong) note(track, beat.frame, beat.frames * 9 / 10, root, timbre, 0.45f);
        if (middle) note(track, beat.frame, beat.frames * 9 / 10, root + 7, timbre, 0.4f);
        // Simple meters only: a short octave-up pickup in the second half of the bar's last beat.
        if (!compound(beat) && beat.index == beat.beatsInBar - 1)
            note(track, beat.frame + beat.frames / 2, beat.frames * 2 / 5, root + 12, timbre, 0.3f);
    }
}

void playKeys(const SongRecipe& song, const BeatGrid& grid, const StemRecipe& stem, Track& track) {
    const Timbre timbre{{1.0f, 0.35f, 0.12f, 0.05f}, 0.02, 0.3, 0.9, 0.0, 7.0};
    for (const auto& beat : grid.beats()) {
        if (beat.bar < stem.firstBar) continue;
        // A chord on the downbeat, struck again half way through the bar.
        const bool strike = beat.index == 0 || beat.index == beat.beatsInBar / 2;
        if (!strike) continue;
        // Each strike sounds for half the bar's frames.
        const auto length = beat.index == 0 ? barFrames(grid, beat.bar) / 2 : barFrames(grid, beat.bar) / 2;
        const auto& chord = chordOf(song, beat.bar);
        for (std::size_t voice = 0; voice < chord.size(); ++voice)
            note(track, beat.frame, length, song.rootNote + chord[voice], timbre,
                 beat.index == 0 ? 0.13f : 0.09f, 0.3f + 0.2f * static_cast<float>(voice));
    }
}

// The major pentatonic over two octaves above the root.
std::vector<int> pentatonic(int root) {
    // Root 60 gives 60 62 64 67 69 72 74 76 79 81: ten notes, so positions run 0 to 9.
    std::vector<int> notes;
    for (int octave = 0; octave < 2; ++octave)
        for (int step : {0, 2, 4, 7, 9}) notes.push_back(root + 12 * octave + step);
    return notes;
}

bool inChord(const SongRecipe& song, int bar, int pitch) {
    for (int tone : chordOf(song, bar))
        if (((pitch - song.rootNote - tone) % 12 + 12) % 12 == 0) return true;
    return false;
}

void playLead(const SongRecipe& song, const BeatGrid& grid, const StemRecipe& stem, Track& track) {
    const Timbre timbre{{1.0f, 0.45f, 0.3f, 0.12f, 0.06f}, 0.03, 0.12, 0.2, 0.18, 0.0};
    const auto scale = pentatonic(song.rootNote);
    const int lastBar = grid.beats().back().bar;
    // Position 5 is the root an octave up, the same pitch the final held note uses.
    int position = 5;
    for (const auto& beat : grid.beats()) {
        if (beat.bar < stem.firstBar) continue;
        if (beat.bar == lastBar) {
            // End on the root, held to the end of the song.
            if (beat.index == 0)
                note(track, beat.frame, barFrames(grid, lastBar), song.rootNote + 12, timbre, 0.26f);
            continue;
        }
        // Phrases of two bars repeat with the song's sections, so the tune comes back.
        Noise choice(stem.seed * 1000 + static_cast<std::uint64_t>(beat.bar % 2) * 100 +
                     static_cast<std::uint64_t>(beat.index));
        const double roll = choice.unit();
        if (roll < 0.15) continue;
        // Draws below 0.15 (15%) rest, draws below 0.6 (45%) play one note, and the remaining 40%
        // play two half-beat notes.
        const int parts = roll < 0.6 ? 1 : 2;
        for (int part = 0; part < parts; ++part) {
            // Moves by −2 to +2 scale steps, clamped to the ten available positions.
            position = std::clamp(position + choice.below(5) - 2, 0, static_cast<int>(scale.size()) - 1);
            // A downbeat's first note steps down until it is a chord tone, or until it reaches
            // position 0.
            if (beat.index == 0 && part == 0)
                while (!inChord(song, beat.bar, scale[static_cast<std::size_t>(position)]) && position > 0)
                    --position;
            const auto start = beat.frame + beat.frames * part / parts;
            note(track, start, beat.frames / parts * 9 / 10, scale[static_cast<std::size_t>(position)],
                 timbre, 0.26f);
        }
    }
}

void playBackingVoices(const SongRecipe& song, const BeatGrid& grid, const StemRecipe& stem, Track& track) {
    const Vowel ooh{320, 800};
    for (const auto& beat : grid.beats()) {
        if (beat.bar < stem.firstBar || beat.index != 0) continue;
        const auto& chord = chordOf(song, beat.bar);
        const auto length = barFrames(grid, beat.bar) * 19 / 20;
        // Starts at voice 1, so the chord's first tone is never sung.
        for (std::size_t voice = 1; voice < chord.size(); ++voice)
            syllable(track, beat.frame, length, song.rootNote + chord[voice], ooh, 0.05f);
    }
}

void playGuide(const SongRecipe& song, const BeatGrid& grid, const StemRecipe& stem, Track& track) {
    // Spoken counts: one, two, three, four, five, six.
    const std::array<Vowel, 6> counts{
        {{640, 1190}, {300, 870}, {270, 2290}, {570, 840}, {700, 1220}, {390, 1990}}};
    // Section calls: two syllables on the last two beats before a section.
    const std::array<std::array<Vowel, 2>, 4> calls{{{{{500, 1500}, {270, 2290}}},
                                                     {{{570, 840}, {640, 1190}}},
                                                     {{{660, 1700}, {390, 1990}}},
                                                     {{{300, 870}, {700, 1220}}}}};
    // At 48000 Hz the cap is 15360 frames; a syllable lasts at most 3/5 of a beat.
    const auto maxLength = static_cast<std::int64_t>(0.32 * track.sampleRate());
    for (const auto& beat : grid.beats()) {
        if (beat.bar < stem.firstBar) continue;
        const auto length = std::min(maxLength, beat.frames * 3 / 5);
        // In the count-in each beat speaks its count, cycling after six.
        if (beat.bar == 0) {
            syllable(track, beat.frame, length, 50,
                     counts[static_cast<std::size_t>(beat.index) % counts.size()], 0.22f);
            continue;
        }
        // Calls come only in the bar before a section start and only on its last two beats; the
        // section's place in the list picks the call, so the fifth section (index 4) reuses the
        // first call.
        const auto next = std::find(song.sections.begin(), song.sections.end(), beat.bar + 1);
        if (next == song.sections.end() || beat.index < beat.beatsInBar - 2) continue;
        const auto& call = calls[static_cast<std::size_t>(next - song.sections.begin()) % calls.size()];
        // The second-to-last beat speaks `call[0]` at 52, the last beat `call[1]` at 48.
        syllable(track, beat.frame, length, beat.index == beat.beatsInBar - 2 ? 52 : 48,
                 call[static_cast<std::size_t>(beat.index - (beat.beatsInBar - 2))], 0.22f);
    }
}

}  // namespace

Track perform(const SongRecipe& song, const BeatGrid& grid, const StemRecipe& stem, std::int64_t songFrames,
              int sampleRate) {
    // Every stem's track spans the whole song, whatever its first bar.
    Track track(stem.channels, songFrames, sampleRate);
    switch (stem.instrument) {
        case Instrument::drums:
            playDrums(song, grid, stem, track);
            break;
        case Instrument::bass:
            playBass(song, grid, stem, track);
            break;
        case Instrument::keys:
            playKeys(song, grid, stem, track);
            break;
        case Instrument::lead:
            playLead(song, grid, stem, track);
            break;
        case Instrument::bgv:
            playBackingVoices(song, grid, stem, track);
            break;
        case Instrument::guide:
            playGuide(song, grid, stem, track);
            break;
    }
    return track;
}

}  // namespace oravi::tools
