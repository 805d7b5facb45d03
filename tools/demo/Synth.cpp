/*
 * Mixes synthesized sounds into Track buffers, which keep one float vector per channel and drop
 * writes that fall outside their length. kick, snare and hat draw decaying pitch sweeps and noise
 * bursts. note sums a tone's partials each sample through an interpolated sine table, with detuned
 * left and right oscillators when the timbre has spread. syllable weights a harmonic series by two
 * formant peaks. Every generator takes the Track and a start frame and reads the sample rate from
 * the Track.
 */
#include "demo/Synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace oravi::tools {

namespace {

constexpr double twoPi = 2.0 * std::numbers::pi;

// Keeps an oscillator's phase within one turn, where the table below is defined.
void advance(double& phase, double step) {
    // Only one turn is taken off, so a step must stay below 2π for the phase to stay in range.
    phase += step;
    if (phase >= twoPi) phase -= twoPi;
}

// Sine by table with linear interpolation, for a phase in [0, 2π): the tones' partials made this
// tool spend two thirds of its time in the library sine. With 4096 points the error stays far
// below the 24-bit step.
double tableSine(double phase) {
    constexpr int size = 4096;
    // Built on the first call, with size + 1 points so that index + 1 is valid in the last
    // interval.
    static const auto table = [] {
        std::vector<double> values(size + 1);
        for (int i = 0; i <= size; ++i) values[static_cast<std::size_t>(i)] = std::sin(twoPi * i / size);
        return values;
    }();
    const double position = phase * (size / twoPi);
    // The index is clamped so a phase that rounds to the table's end still reads its last
    // interval.
    const auto index = std::min(static_cast<std::size_t>(position), static_cast<std::size_t>(size - 1));
    const double fraction = position - static_cast<double>(index);
    return table[index] + (table[index + 1] - table[index]) * fraction;
}

}  // namespace

// Constant power: cos² + sin² = 1. Position 0 gives left 1 and right 0; 0.5 gives about 0.7071 on
// each side.
Pan::Pan(float position)
    : left(static_cast<float>(std::cos(position * std::numbers::pi / 2))),
      right(static_cast<float>(std::sin(position * std::numbers::pi / 2))) {}

const Pan Track::centre{0.5f};

Track::Track(int channels, std::int64_t frames, int sampleRate)
    : samples_(static_cast<std::size_t>(channels),
               std::vector<float>(static_cast<std::size_t>(frames), 0.0f)),
      frames_(frames),
      sampleRate_(sampleRate) {}

// In stereo, only the first two channels receive the sample.
void Track::add(std::int64_t frame, float value, const Pan& pan) {
    if (frame < 0 || frame >= frames_) return;
    const auto at = static_cast<std::size_t>(frame);
    if (samples_.size() == 1) {
        samples_[0][at] += value;
    } else {
        samples_[0][at] += value * pan.left;
        samples_[1][at] += value * pan.right;
    }
}

void Track::addStereo(std::int64_t frame, float left, float right) {
    if (frame < 0 || frame >= frames_) return;
    const auto at = static_cast<std::size_t>(frame);
    if (samples_.size() == 1) {
        // Mono takes the average of the two sides.
        samples_[0][at] += 0.5f * (left + right);
    } else {
        samples_[0][at] += left;
        samples_[1][at] += right;
    }
}

// Copies the frames; from and from + count must lie within the track.
std::vector<std::vector<float>> Track::slice(std::int64_t from, std::int64_t count) const {
    std::vector<std::vector<float>> out;
    for (const auto& channel : samples_)
        out.emplace_back(channel.begin() + from, channel.begin() + from + count);
    return out;
}

// Equal temperament from A4: note 69 gives 440 Hz, and note 81 gives 880 Hz.
double hertz(double midiNote) { return 440.0 * std::pow(2.0, (midiNote - 69.0) / 12.0); }

void kick(Track& track, std::int64_t at, float gain) {
    const double rate = track.sampleRate();
    const auto length = static_cast<std::int64_t>(0.35 * rate);
    const Pan pan(0.5f);
    double phase = 0;
    for (std::int64_t i = 0; i < length; ++i) {
        const double t = i / rate;
        // The pitch drops from 158 Hz towards 48 Hz as the sweep decays.
        phase += twoPi * (48.0 + 110.0 * std::exp(-t * 28.0)) / rate;
        // A click over the first 48 frames, falling from 0.3 to 0, gives the attack its edge.
        const double click = i < 48 ? (1.0 - i / 48.0) * 0.3 : 0.0;
        track.add(at + i, gain * static_cast<float>((std::sin(phase) + click) * std::exp(-t * 7.0)), pan);
    }
}

void snare(Track& track, std::int64_t at, float gain, Noise& noise) {
    const double rate = track.sampleRate();
    const auto length = static_cast<std::int64_t>(0.28 * rate);
    const Pan pan(0.42f);
    double phase = 0;
    for (std::int64_t i = 0; i < length; ++i) {
        const double t = i / rate;
        phase += twoPi * 185.0 / rate;
        const double body = std::sin(phase) * std::exp(-t * 30.0) * 0.5;
        const double rattle = noise.bipolar() * std::exp(-t * 16.0) * 0.6;
        track.add(at + i, gain * static_cast<float>(body + rattle), pan);
    }
}

void hat(Track& track, std::int64_t at, float gain, bool open, Noise& noise) {
    const double rate = track.sampleRate();
    // The open hat rings longer and fades more slowly than the closed one.
    const auto length = static_cast<std::int64_t>((open ? 0.22 : 0.06) * rate);
    const double fall = open ? 14.0 : 70.0;
    const Pan pan(0.68f);
    float previous = 0;
    for (std::int64_t i = 0; i < length; ++i) {
        // The difference of white noise leans to the highs: a cheap high-pass.
        const float white = noise.bipolar();
        const float bright = white - previous;
        previous = white;
        track.add(at + i, gain * bright * static_cast<float>(std::exp(-i / rate * fall)), pan);
    }
}

void note(Track& track, std::int64_t at, std::int64_t length, double midiNote, const Timbre& timbre,
          float gain, float pan) {
    const double rate = track.sampleRate();
    // At least one frame each, so the envelope divisions never divide by zero.
    const auto attack = std::max<std::int64_t>(1, static_cast<std::int64_t>(timbre.attack * rate));
    const auto release = std::max<std::int64_t>(1, static_cast<std::int64_t>(timbre.release * rate));
    const double base = hertz(midiNote);
    // Cents to a frequency ratio: 10 cents gives about 1.0058. The left copy is tuned down by this
    // ratio and the right copy up.
    const double spread = std::pow(2.0, timbre.spread / 1200.0);
    std::vector<double> left(timbre.partials.size(), 0.0), right(timbre.partials.size(), 0.0);
    const Pan placed(pan);
    double level = 0;
    for (std::int64_t i = 0; i < length + release; ++i) {
        const double t = i / rate;
        double envelope =
            i < attack ? static_cast<double>(i) / attack : std::exp(-timbre.decay * (t - timbre.attack));
        // While the note is held, the last envelope value is kept in level. After the note ends,
        // the release ramps linearly from that value to 0 over the release frames, so there is no
        // jump.
        if (i < length)
            level = envelope;
        else
            envelope = level * (1.0 - static_cast<double>(i - length) / release);
        const double wobble =
            t > 0.15 && timbre.vibrato != 0.0 ? timbre.vibrato * std::sin(twoPi * 5.2 * t) : 0.0;
        const double hz = wobble == 0.0 ? base : base * std::pow(2.0, wobble / 12.0);
        double outLeft = 0, outRight = 0;
        for (std::size_t k = 0; k < timbre.partials.size(); ++k) {
            const double partial = hz * static_cast<double>(k + 1);
            // Partials rise with k, so once the upper copy reaches half the sample rate, every
            // higher partial would alias too.
            if (partial * spread >= rate / 2) break;
            advance(left[k], twoPi * partial / spread / rate);
            outLeft += timbre.partials[k] * tableSine(left[k]);
            if (timbre.spread == 0.0) continue;  // one oscillator serves both sides
            advance(right[k], twoPi * partial * spread / rate);
            outRight += timbre.partials[k] * tableSine(right[k]);
        }
        const auto value = static_cast<float>(gain * envelope);
        if (timbre.spread == 0.0) {
            track.add(at + i, value * static_cast<float>(outLeft), placed);
        } else {
            // The pan scales each side linearly: at 0.5 both sides get 0.7071, the same as the
            // mono path's Pan.
            track.addStereo(at + i, value * static_cast<float>(outLeft) * (1.0f - pan) * 2.0f * 0.7071f,
                            value * static_cast<float>(outRight) * pan * 2.0f * 0.7071f);
        }
    }
}

void syllable(Track& track, std::int64_t at, std::int64_t length, double midiNote, Vowel vowel, float gain) {
    const double rate = track.sampleRate();
    const double f0 = hertz(midiNote);
    // Harmonic amplitudes shaped by the two formant peaks: enough to read as a voice.
    std::vector<double> amplitudes;
    // Harmonics stop below 4000 Hz: f0 = 200 gives 19 partials, from 200 to 3800.
    for (double partial = f0; partial < 4000.0; partial += f0) {
        const auto peak = [&](double centre, double width) {
            return std::exp(-std::pow((partial - centre) / width, 2.0));
        };
        // Each amplitude is the sum of the two formant peaks plus a 0.05 floor, falling as f0 /
        // partial.
        amplitudes.push_back((peak(vowel.first, 120.0) + 0.6 * peak(vowel.second, 180.0) + 0.05) * f0 /
                             partial * 4.0);
    }
    // The same 20 ms ramp fades the syllable in and out.
    const auto attack = static_cast<std::int64_t>(0.02 * rate);
    double phase = 0;
    for (std::int64_t i = 0; i < length; ++i) {
        const double t = i / rate;
        // Speech falls in pitch towards the end of a word.
        advance(phase, twoPi * f0 * (1.0 - 0.06 * static_cast<double>(i) / length) / rate);
        const double envelope = std::min(1.0, static_cast<double>(i) / attack) *
                                std::min(1.0, static_cast<double>(length - i) / attack);
        double value = 0;
        for (std::size_t k = 0; k < amplitudes.size(); ++k) {
            const double harmonic = phase * static_cast<double>(k + 1);
            // A harmonic's phase is a multiple of the fundamental's and can pass a turn, so it is
            // wrapped into [0, 2π) for the table.
            value += amplitudes[k] * tableSine(harmonic - twoPi * std::floor(harmonic / twoPi));
        }
        // The level sinks by 30% per second of the syllable, and the sound is placed in the
        // centre.
        track.add(at + i, gain * static_cast<float>(value * envelope * (1.0 - 0.3 * t)));
    }
}

}  // namespace oravi::tools
