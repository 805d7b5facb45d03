// Small synthesis kit for the demonstration stems: drum hits from noise bursts and pitch sweeps,
// additive tones for bass, keys, lead and backing voices, and a formant voice for the guide count.
// Everything is mixed into a Track, a buffer of the song's length.
#pragma once

#include <cstdint>
#include <vector>

#include "common/Noise.h"

namespace oravi::tools {

// Constant-power stereo gains for a position from 0 (left) to 1 (right), worked out once per
// sound rather than once per sample.
struct Pan {
    explicit Pan(float position);
    float left;
    float right;
};

class Track {
public:
    Track(int channels, std::int64_t frames, int sampleRate);

    int channels() const { return static_cast<int>(samples_.size()); }
    std::int64_t frames() const { return frames_; }
    int sampleRate() const { return sampleRate_; }
    // Adds one sample value at `frame`, panned; mono ignores the pan. Frames outside the track are
    // dropped, so a release may run past the end.
    void add(std::int64_t frame, float value, const Pan& pan);
    void add(std::int64_t frame, float value) { add(frame, value, centre); }
    void addStereo(std::int64_t frame, float left, float right);
    // Frames [from, from + count) of each channel.
    std::vector<std::vector<float>> slice(std::int64_t from, std::int64_t count) const;

private:
    static const Pan centre;
    std::vector<std::vector<float>> samples_;
    std::int64_t frames_;
    int sampleRate_;
};

double hertz(double midiNote);

void kick(Track& track, std::int64_t at, float gain);
void snare(Track& track, std::int64_t at, float gain, Noise& noise);
void hat(Track& track, std::int64_t at, float gain, bool open, Noise& noise);

// A tone's colour: partial amplitudes (1 = fundamental), attack and release in seconds, decay per
// second while held (0 sustains), vibrato depth in semitones, and the stereo spread in cents.
struct Timbre {
    std::vector<float> partials;
    double attack = 0.005;
    double release = 0.05;
    double decay = 0.0;
    double vibrato = 0.0;
    double spread = 0.0;
};

// One note of `length` frames starting at `at`, plus its release.
void note(Track& track, std::int64_t at, std::int64_t length, double midiNote, const Timbre& timbre,
          float gain, float pan = 0.5f);

// A vowel: its first two formant frequencies in Hz.
struct Vowel {
    double first = 0;
    double second = 0;
};

// A short sung or spoken syllable at pitch `midiNote` with the given vowel.
void syllable(Track& track, std::int64_t at, std::int64_t length, double midiNote, Vowel vowel, float gain);

}  // namespace oravi::tools
