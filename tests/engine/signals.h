// Generated test signals with known tempos, beat positions and bar starts. Deterministic on
// every platform: the noise is a fixed integer generator and the tones use only the engine's
// portable sine, so native and WebAssembly builds see the very same samples.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "elementary.h"

namespace orlenna::testsignals {

// Same sequence everywhere (std::uniform_real_distribution is not).
class Noise {
 public:
  explicit Noise(uint32_t seed = 12345) : state_(seed) {}
  float next() {  // uniform in [-1, 1)
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<float>(static_cast<int32_t>(state_) / 2147483648.0);
  }

 private:
  uint32_t state_;
};

inline std::vector<float> silence(double seconds, double rate) {
  return std::vector<float>(static_cast<std::size_t>(seconds * rate), 0.0f);
}

// Beat times from `first` seconds every 60 / bpm seconds, up to `seconds`.
inline void forEachBeat(double bpm, double seconds, double first, const std::function<void(int, double)>& at) {
  const double period = 60.0 / bpm;
  for (int b = 0;; ++b) {
    const double t = first + b * period;
    if (t >= seconds) break;
    at(b, t);
  }
}

// Adds a short decaying noise burst (a click, broadband) at time t.
inline void addClick(std::vector<float>& x, double rate, double t, float gain, Noise& noise) {
  const std::size_t at = static_cast<std::size_t>(t * rate);
  const std::size_t len = static_cast<std::size_t>(0.01 * rate);
  for (std::size_t i = 0; i < len && at + i < x.size(); ++i)
    x[at + i] += gain * noise.next() * static_cast<float>(portable::exp(-static_cast<double>(i) / (0.002 * rate)));
}

// Adds a kick drum at time t: a sine falling from 150 to 50 Hz under a 60 ms decay (or
// `decay` seconds: a long-tail kick holds its 50 Hz for most of a beat).
inline void addKick(std::vector<float>& x, double rate, double t, float gain, double decay = 0.06) {
  const std::size_t at = static_cast<std::size_t>(t * rate);
  const std::size_t len = static_cast<std::size_t>(std::max(0.25, 4 * decay) * rate);
  double phase = 0;
  for (std::size_t i = 0; i < len && at + i < x.size(); ++i) {
    const double s = static_cast<double>(i) / rate;
    const double hz = 50 + 100 * portable::exp(-s / 0.03);
    phase += 2 * 3.141592653589793 * hz / rate;
    x[at + i] += gain * static_cast<float>(portable::sin(phase) * portable::exp(-s / decay));
  }
}

// Adds a hi-hat at time t: first differences of noise (most energy high) under a 15 ms decay.
inline void addHat(std::vector<float>& x, double rate, double t, float gain, Noise& noise) {
  const std::size_t at = static_cast<std::size_t>(t * rate);
  const std::size_t len = static_cast<std::size_t>(0.05 * rate);
  float last = 0;
  for (std::size_t i = 0; i < len && at + i < x.size(); ++i) {
    const float n = noise.next();
    x[at + i] += gain * (n - last) * 0.5f * static_cast<float>(portable::exp(-static_cast<double>(i) / (0.015 * rate)));
    last = n;
  }
}

// A click on every beat.
inline std::vector<float> clickTrack(double bpm, double seconds, double rate, double first = 0.1) {
  std::vector<float> x = silence(seconds, rate);
  Noise noise;
  forEachBeat(bpm, seconds, first, [&](int, double t) { addClick(x, rate, t, 0.8f, noise); });
  return x;
}

// Kick on every beat, hi-hat on every eighth note (on and off the beat): the common dance
// pattern, with the beat clearly stronger than the off-beat.
inline std::vector<float> kickHat(double bpm, double seconds, double rate, double first = 0.1) {
  std::vector<float> x = silence(seconds, rate);
  Noise noise;
  const double half = 30.0 / bpm;
  forEachBeat(bpm, seconds, first, [&](int, double t) {
    addKick(x, rate, t, 0.7f);
    addHat(x, rate, t, 0.15f, noise);
    if (t + half < seconds) addHat(x, rate, t + half, 0.15f, noise);
  });
  return x;
}

// Hi-hat on every beat, a kick only on every fourth one, the first kick on beat `barStart`
// (0..3) counted from the first beat at `first` seconds.
inline std::vector<float> barKicks(double bpm, double seconds, double rate, int barStart, double first = 0.1) {
  std::vector<float> x = silence(seconds, rate);
  Noise noise;
  forEachBeat(bpm, seconds, first, [&](int b, double t) {
    addHat(x, rate, t, 0.4f, noise);
    if (b % 4 == barStart) addKick(x, rate, t, 0.8f);
  });
  return x;
}

// 5 kHz tone bursts only, so quiet (1e-14) that the filterbank's low bands see exact zeros:
// what leaks from the bursts into the low bins stays below double precision next to 1 in
// ln(1 + 15 s). At ordinary levels a signal always leaks a little into every band.
inline std::vector<float> quietHighTicks(double bpm, double seconds, double rate, double first = 0.1) {
  std::vector<float> x = silence(seconds, rate);
  forEachBeat(bpm, seconds, first, [&](int, double t) {
    const std::size_t at = static_cast<std::size_t>(t * rate);
    const std::size_t len = static_cast<std::size_t>(0.02 * rate);
    for (std::size_t i = 0; i < len && at + i < x.size(); ++i) {
      const double s = static_cast<double>(i) / rate;
      const double envelope = portable::sin(3.141592653589793 * static_cast<double>(i) / static_cast<double>(len));
      x[at + i] += static_cast<float>(1e-14 * envelope * envelope * portable::sin(2 * 3.141592653589793 * 5000 * s));
    }
  });
  return x;
}

// Adds a snare drum at time t: noise under a 70 ms decay over a 190 Hz tone under 40 ms.
inline void addSnare(std::vector<float>& x, double rate, double t, float gain, Noise& noise) {
  const std::size_t at = static_cast<std::size_t>(t * rate);
  const std::size_t len = static_cast<std::size_t>(0.2 * rate);
  for (std::size_t i = 0; i < len && at + i < x.size(); ++i) {
    const double s = static_cast<double>(i) / rate;
    const double tone = portable::sin(2 * 3.141592653589793 * 190 * s) * portable::exp(-s / 0.04);
    x[at + i] += gain * static_cast<float>(0.6 * noise.next() * portable::exp(-s / 0.07) + 0.5 * tone);
  }
}

// A drum groove repeated bar after bar: one character per step of the bar in each pattern
// ('x' plays, 'o' plays softly, anything else rests), `stepsPerBeat` steps to a beat of
// 60 / bpm seconds.
struct Groove {
  double bpm;
  int stepsPerBeat;
  const char* kick;
  const char* snare;
  const char* hat;
  double kickDecay = 0.06;  // seconds
};

// Grooves whose strongest grid is not the level a musician counts, shared by the level
// choice's tests and the WebAssembly parity cases.
// House: a long-tail kick on every beat, the clap on 2 and 4, open hats off the beat. Its
// eighth-note grid is as strong as its beat, and nobody counts house at 248.
inline constexpr Groove HOUSE_124 = {124, 4, "x...x...x...x...", "....x.......x...", "..x...x...x...x.", 0.35};
// Half-time at 140: the snare on the bar's third beat only, eighth-note hats.
inline constexpr Groove HALF_TIME_140 = {140, 4, "x.........x.....", "........x.......", "x.x.x.x.x.x.x.x."};
// Six eighths a bar, accents on the first and fourth: counted in quarter notes, three a bar,
// as the tempo of a project or a score in 6/8 is written.
inline constexpr Groove SIX_EIGHT = {100, 2, "x.....", "...x..", "xooxoo"};

// Plays step n of the groove's bar at time t.
inline void playStep(std::vector<float>& x, double rate, const Groove& g, long n, double t, Noise& noise) {
  const std::string_view kick = g.kick, snare = g.snare, hat = g.hat;
  const std::size_t k = static_cast<std::size_t>(n) % kick.size();
  if (kick[k] == 'x' || kick[k] == 'o') addKick(x, rate, t, kick[k] == 'x' ? 0.8f : 0.4f, g.kickDecay);
  if (snare[k] == 'x' || snare[k] == 'o') addSnare(x, rate, t, snare[k] == 'x' ? 0.5f : 0.2f, noise);
  if (hat[k] == 'x' || hat[k] == 'o') addHat(x, rate, t, hat[k] == 'x' ? 0.12f : 0.05f, noise);
}

inline std::vector<float> groove(const Groove& g, double seconds, double rate, double first = 0.1) {
  std::vector<float> x = silence(seconds, rate);
  Noise noise;
  const double step = 60.0 / g.bpm / g.stepsPerBeat;
  for (long n = 0;; ++n) {
    const double t = first + static_cast<double>(n) * step;
    if (t >= seconds) break;
    playStep(x, rate, g, n, t, noise);
  }
  return x;
}

// The groove as a band plays it without a click: its tempo sways `depth` (a fraction) above
// and below g.bpm and back every `cycle` seconds, so the beat drifts against any one grid.
inline std::vector<float> swayingGroove(const Groove& g, double seconds, double rate, double depth, double cycle) {
  std::vector<float> x = silence(seconds, rate);
  Noise noise;
  const double step = 60.0 / g.bpm / g.stepsPerBeat;
  double t = 0.1;
  for (long n = 0; t < seconds; ++n) {
    playStep(x, rate, g, n, t, noise);
    t += step / (1 + depth * portable::sin(2 * 3.141592653589793 * t / cycle));
  }
  return x;
}

// Adds a chord of sine tones held from t for `seconds`, each fading in and out over 10 ms.
inline void addChord(std::vector<float>& x, double rate, double t, double seconds, std::initializer_list<double> hz,
                     float gain) {
  const std::size_t at = static_cast<std::size_t>(t * rate);
  const std::size_t len = static_cast<std::size_t>(seconds * rate);
  const double fade = 0.01 * rate;
  for (std::size_t i = 0; i < len && at + i < x.size(); ++i) {
    const double edge = std::min({1.0, static_cast<double>(i) / fade, static_cast<double>(len - i) / fade});
    double s = 0;
    for (double f : hz) s += portable::sin(std::fmod(2 * 3.141592653589793 * f * static_cast<double>(i) / rate, 2 * 3.141592653589793));
    x[at + i] += gain * static_cast<float>(edge * s);
  }
}

// A click on every beat under held chords that change every `beatsPerChord` beats, through
// C, F, G and A minor: the harmony moves on bar lines, not with the beat.
inline std::vector<float> clicksUnderChords(double bpm, int beatsPerChord, double seconds, double rate,
                                            double first = 0.1) {
  std::vector<float> x = clickTrack(bpm, seconds, rate, first);
  const double chord = beatsPerChord * 60 / bpm;
  const std::initializer_list<double> progression[] = {
      {261.63, 329.63, 392.00}, {349.23, 440.00, 523.25}, {392.00, 493.88, 587.33}, {440.00, 523.25, 659.26}};
  for (int k = 0; first + k * chord < seconds; ++k)
    addChord(x, rate, first + k * chord, chord, progression[k % 4], 0.1f);
  return x;
}

// Noise bursts at random times, on average `perSecond` of them a second: onsets without a tempo.
inline std::vector<float> randomHits(double perSecond, double seconds, double rate) {
  std::vector<float> x = silence(seconds, rate);
  Noise noise(777);
  for (double t = 0.1; t < seconds;) {
    addClick(x, rate, t, 0.5f + 0.3f * noise.next(), noise);
    t += (1.0 + noise.next()) / perSecond;  // uniform gaps of 0 to 2 / perSecond
  }
  return x;
}

}  // namespace orlenna::testsignals
