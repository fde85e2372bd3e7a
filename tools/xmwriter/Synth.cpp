#include "tools/xmwriter/Synth.h"

#include <algorithm>
#include <cmath>

namespace orb::xm {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kC4Rate = 8363.0;  // frames a second that C-4 plays, untuned
constexpr double kC4Hz = 261.6255653005986;
constexpr int kCycle = 128;                      // frames of one pitched cycle at C-4
constexpr double kPitchedRate = kCycle * kC4Hz;  // so C-4 sounds C-4
constexpr double kDrumRate = 4 * kC4Rate;        // two octaves up: no finetune needed
constexpr double kPeak = 0.9;

// Small deterministic noise source, so every build writes the same bytes.
struct Noise {
  std::uint32_t state = 0x2545F491u;
  double Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<double>(state) / 2147483648.0 - 1.0;
  }
};

XmSample Drum(const char* name, std::vector<double> wave) {
  XmSample s;
  s.name = name;
  s.frames = ToFrames(wave, kPeak);
  const Tuning t = TuningForRate(kDrumRate);
  s.relativeNote = t.relativeNote;
  s.finetune = t.finetune;
  return s;
}

// `cycles` cycles of the fundamental over the loop; partial k of `amps`
// (k from 1) is harmonic k.
std::vector<double> Harmonics(int frames, int cycles, const std::vector<double>& amps) {
  std::vector<double> w(frames, 0.0);
  for (int i = 0; i < frames; ++i)
    for (std::size_t k = 0; k < amps.size(); ++k)
      w[i] += amps[k] * std::sin(2 * kPi * (k + 1) * cycles * i / frames);
  return w;
}

XmSample Looped(const char* name, const std::vector<double>& wave) {
  XmSample s;
  s.name = name;
  s.frames = ToFrames(wave, kPeak);
  s.loop = XmLoop::Forward;
  s.loopStart = 0;
  s.loopLength = static_cast<std::uint32_t>(s.frames.size());
  const Tuning t = TuningForRate(kPitchedRate);
  s.relativeNote = t.relativeNote;
  s.finetune = t.finetune;
  return s;
}

// Saw partials 1/k, rolled off above `corner` for a softer tone.
std::vector<double> SoftSaw(int partials, double corner) {
  std::vector<double> a;
  for (int k = 1; k <= partials; ++k) a.push_back(1.0 / k / (1.0 + std::pow(k / corner, 2)));
  return a;
}

}  // namespace

Tuning TuningForRate(double rate) {
  const double semitones = 12.0 * std::log2(rate / kC4Rate);
  const int whole = static_cast<int>(std::floor(semitones));
  int fine = static_cast<int>(std::lround((semitones - whole) * 128.0));
  int note = whole;
  if (fine > 127) {
    fine -= 128;
    ++note;
  }
  return Tuning{static_cast<std::int8_t>(note), static_cast<std::int8_t>(fine)};
}

std::vector<std::int16_t> ToFrames(const std::vector<double>& wave, double peak) {
  double top = 0;
  for (double v : wave) top = std::max(top, std::abs(v));
  const double scale = top > 0 ? peak * 32767.0 / top : 0.0;
  std::vector<std::int16_t> frames(wave.size());
  for (std::size_t i = 0; i < wave.size(); ++i)
    frames[i] = static_cast<std::int16_t>(std::lround(std::clamp(wave[i] * scale, -32767.0, 32767.0)));
  return frames;
}

XmSample Kick() {
  constexpr double kSeconds = 0.35, kLowHz = 44, kSweepHz = 130, kSweepTime = 0.035, kDecay = 0.16;
  const int n = static_cast<int>(kSeconds * kDrumRate);
  std::vector<double> w(n);
  double phase = 0;
  for (int i = 0; i < n; ++i) {
    const double t = i / kDrumRate;
    phase += 2 * kPi * (kLowHz + kSweepHz * std::exp(-t / kSweepTime)) / kDrumRate;
    const double fadeIn = std::min(1.0, i / 24.0);
    w[i] = fadeIn * std::exp(-t / kDecay) * std::sin(phase) * (1.0 - t / kSeconds);
  }
  return Drum("kick", w);
}

XmSample Snare() {
  constexpr double kSeconds = 0.26, kToneHz = 190, kToneDecay = 0.05, kNoiseDecay = 0.075;
  const int n = static_cast<int>(kSeconds * kDrumRate);
  std::vector<double> w(n);
  Noise noise;
  // Band-pass: difference of two one-pole low-passes.
  double slow = 0, fast = 0, phase = 0;
  for (int i = 0; i < n; ++i) {
    const double t = i / kDrumRate;
    const double x = noise.Next();
    fast += 0.55 * (x - fast);
    slow += 0.08 * (x - slow);
    phase += 2 * kPi * kToneHz * (1.0 - 0.3 * t / kSeconds) / kDrumRate;
    const double tail = 1.0 - t / kSeconds;
    w[i] = tail * (1.6 * (fast - slow) * std::exp(-t / kNoiseDecay) + 0.7 * std::sin(phase) * std::exp(-t / kToneDecay));
  }
  return Drum("snare", w);
}

XmSample Hat() {
  constexpr double kSeconds = 0.09, kDecay = 0.022;
  const int n = static_cast<int>(kSeconds * kDrumRate);
  std::vector<double> w(n);
  Noise noise;
  noise.state = 0x9E3779B9u;
  // High-pass: noise less its one-pole low-passed self, twice over.
  double low1 = 0, low2 = 0;
  for (int i = 0; i < n; ++i) {
    const double t = i / kDrumRate;
    const double x = noise.Next();
    low1 += 0.35 * (x - low1);
    const double h1 = x - low1;
    low2 += 0.35 * (h1 - low2);
    w[i] = (h1 - low2) * std::exp(-t / kDecay) * (1.0 - t / kSeconds);
  }
  return Drum("hat", w);
}

XmSample Bass() {
  std::vector<double> amps = SoftSaw(24, 6.0);
  // The loop is two cycles, so a sine an octave below fits in it whole.
  std::vector<double> w = Harmonics(2 * kCycle, 2, amps);
  const std::vector<double> sub = Harmonics(2 * kCycle, 1, {0.8});
  for (std::size_t i = 0; i < w.size(); ++i) w[i] += sub[i];
  return Looped("bass", w);
}

XmSample Pad() {
  // 128 cycles against 127 and 129 in one loop: two voices some 13 cents
  // either side of the middle one, beating about twice a second at C-4.
  constexpr int kCycles = 128;
  constexpr int kFrames = kCycles * kCycle;
  const std::vector<double> amps = SoftSaw(20, 4.0);
  std::vector<double> w = Harmonics(kFrames, kCycles, amps);
  const std::vector<double> low = Harmonics(kFrames, kCycles - 1, amps);
  const std::vector<double> high = Harmonics(kFrames, kCycles + 1, amps);
  for (int i = 0; i < kFrames; ++i) w[i] += 0.8 * (low[i] + high[i]);
  return Looped("pad", w);
}

XmSample Lead() {
  std::vector<double> amps;
  for (int k = 1; k <= 28; ++k) amps.push_back((k % 2 ? 1.0 : 0.35) / k / (1.0 + std::pow(k / 10.0, 2)));
  return Looped("lead", Harmonics(kCycle, 1, amps));
}

XmSample Bell() {
  // Partials counted over a two-cycle loop: 2 is the note, 3 the fifth above
  // it, 4 the octave, 6 the octave and fifth.
  return Looped("bell", Harmonics(2 * kCycle, 1, {0.0, 1.0, 0.25, 0.3, 0.0, 0.12}));
}

}  // namespace orb::xm
