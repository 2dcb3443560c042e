/*
 * Builds short mono sound effects as float buffers and turns them into 16-bit samples. Each recipe
 * clamps its pitch, generates oscillator buffers with sweep() or tone(), shapes them with
 * envelopes, filters or mixing, then normalizes and converts. Normalizing comes after the shaping
 * because filters, envelopes and mixes all change the level. No state survives a call: oscillator
 * phase, noise state and filter memory start afresh, so fixed seeds give repeatable sounds.
 */
#include "engine/audio/synth.h"

#include <algorithm>
#include <cmath>

namespace eng {
namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;

// Bad numbers (NaN, negatives) in a recipe must not turn into huge buffers or NaN samples.
float sane(float v, float fallback = 0.0f) {
  return std::isfinite(v) ? v : fallback;
}

// Small xorshift so noise is the same on every platform and standard library.
struct NoiseSource {
  uint32_t state;
  // Zero would stay zero through every shift and xor, leaving next() stuck at -1, so seed 0 is
  // replaced by a nonzero constant.
  explicit NoiseSource(uint32_t seed) : state(seed ? seed : 0x9e3779b9u) {}
  float next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<float>(state) / 2147483648.0f - 1.0f;
  }
};

// Expects phase in 0..1, which sweep() keeps by wrapping. Noise yields 0 here because sweep()
// generates it separately.
float shape(Wave wave, double phase, float duty) {
  switch (wave) {
    case Wave::Sine:
      return static_cast<float>(std::sin(kTwoPi * phase));
    case Wave::Square:
      return phase < duty ? 1.0f : -1.0f;
    case Wave::Saw:
      return static_cast<float>(2.0 * phase - 1.0);
    case Wave::Triangle: {
      // Shifted a quarter so the wave starts at zero like the sine.
      double p = phase + 0.25;
      p -= std::floor(p);
      // Phase 0 gives 0, phase 0.25 gives -1 and phase 0.75 gives 1.
      return static_cast<float>(4.0 * std::abs(p - 0.5) - 1.0);
    }
    case Wave::Noise:
      break;
  }
  return 0.0f;
}

// Frequency at sample i of n for a glide from a to b.
double glide(double a, double b, int i, int n) {
  if (n <= 1) return a;
  double f = static_cast<double>(i) / (n - 1);
  // A constant ratio per sample: 100 to 400 Hz passes 200 Hz halfway. With an end at zero there is
  // no usable ratio, so the glide is linear.
  if (a > 0 && b > 0) return a * std::pow(b / a, f);
  return a + (b - a) * f;
}

}  // namespace

int samplesFor(float seconds) {
  seconds = sane(seconds);
  if (seconds <= 0) return 0;
  // Cap at a minute: effects are short and a typo shouldn't allocate gigabytes.
  seconds = std::min(seconds, 60.0f);
  return static_cast<int>(std::lround(static_cast<double>(seconds) * kSynthRate));
}

Samples sweep(Wave wave, float startHz, float endHz, float seconds, float duty, uint32_t seed) {
  const int n = samplesFor(seconds);
  Samples out(static_cast<size_t>(n), 0.0f);
  const double a = std::max(0.0f, sane(startHz));
  const double b = std::max(0.0f, sane(endHz));
  duty = std::clamp(sane(duty, 0.5f), 0.0f, 1.0f);
  double phase = 0.0;
  if (wave == Wave::Noise) {
    NoiseSource noise(seed);
    float held = noise.next();
    for (int i = 0; i < n; ++i) {
      double hz = glide(a, b, i, n);
      // Zero Hz also means a fresh value per sample; synthWhoosh() and synthClick() rely on this
      // for white noise.
      if (hz <= 0 || hz >= kSynthRate) {
        held = noise.next();
      } else {
        phase += hz / kSynthRate;
        if (phase >= 1.0) {
          phase -= std::floor(phase);
          held = noise.next();
        }
      }
      out[static_cast<size_t>(i)] = held;
    }
    return out;
  }
  for (int i = 0; i < n; ++i) {
    out[static_cast<size_t>(i)] = shape(wave, phase, duty);
    // Adding up the phase, instead of computing it from time, keeps the wave continuous while the
    // frequency changes. Wrapping keeps it in the range shape() needs.
    phase += glide(a, b, i, n) / kSynthRate;
    phase -= std::floor(phase);
  }
  return out;
}

Samples tone(Wave wave, float hz, float seconds, float duty, uint32_t seed) {
  return sweep(wave, hz, hz, seconds, duty, seed);
}

Samples silence(float seconds) {
  return Samples(static_cast<size_t>(samplesFor(seconds)), 0.0f);
}

float adsrLevel(const Adsr& env, float t, float total) {
  total = sane(total);
  t = sane(t);
  if (total <= 0 || t < 0 || t >= total) return 0.0f;
  float a = std::max(0.0f, sane(env.attack));
  float d = std::max(0.0f, sane(env.decay));
  float r = std::max(0.0f, sane(env.release));
  const float s = std::clamp(sane(env.sustain), 0.0f, 1.0f);
  const float stages = a + d + r;
  // With 0.1 s per stage and a total of 0.15 s, k is 0.5 and each stage shrinks to 0.05 s.
  // Otherwise the release could begin before the decay had reached the sustain level.
  if (stages > total) {
    const float k = total / stages;
    a *= k;
    d *= k;
    r *= k;
  }
  const float releaseAt = total - r;
  // The stages fit by now, so the level has already settled at s when the release starts. With s
  // 0.5, total 0.28 and r 0.18, t 0.19 gives 0.25. Zero-length stages never reach their division.
  if (t >= releaseAt && r > 0) return s * (total - t) / r;
  if (t < a) return t / a;
  if (t < a + d) return 1.0f - (1.0f - s) * (t - a) / d;
  return s;
}

void applyEnvelope(Samples& s, const Adsr& env) {
  // Timing comes from the buffer's own length, so a sound must get its envelope before it is
  // joined to another if it is to fade out by itself.
  const float total = static_cast<float>(s.size()) / kSynthRate;
  for (size_t i = 0; i < s.size(); ++i) {
    s[i] *= adsrLevel(env, static_cast<float>(i) / kSynthRate, total);
  }
}

void lowPass(Samples& s, float startHz, float endHz) {
  // The 1 Hz floor keeps both ends positive, so glide() stays exponential and alpha stays above
  // zero.
  const double a = std::max(1.0f, sane(startHz, 1.0f));
  const double b = endHz < 0 ? a : std::max(1.0f, sane(endHz, 1.0f));
  const int n = static_cast<int>(s.size());
  double y = 0.0;
  for (int i = 0; i < n; ++i) {
    const double hz = glide(a, b, i, n);
    // At 6000 Hz alpha is about 0.57, so the output moves 57% of the way to the input each sample;
    // lower cutoffs move less and smooth more.
    const double alpha = 1.0 - std::exp(-kTwoPi * hz / kSynthRate);
    y += alpha * (s[static_cast<size_t>(i)] - y);
    s[static_cast<size_t>(i)] = static_cast<float>(y);
  }
}

Samples mix(const Samples& a, const Samples& b, float gainA, float gainB) {
  gainA = sane(gainA);
  gainB = sane(gainB);
  Samples out(std::max(a.size(), b.size()), 0.0f);
  for (size_t i = 0; i < a.size(); ++i) out[i] += a[i] * gainA;
  for (size_t i = 0; i < b.size(); ++i) out[i] += b[i] * gainB;
  return out;
}

Samples concat(const Samples& a, const Samples& b) {
  // A separate result lets a caller assign over one of its inputs, as synthPowerUp() does.
  Samples out;
  out.reserve(a.size() + b.size());
  out.insert(out.end(), a.begin(), a.end());
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

void applyGain(Samples& s, float gain) {
  gain = sane(gain);
  for (float& v : s) v *= gain;
}

void normalize(Samples& s, float peak) {
  float loudest = 0.0f;
  for (float v : s) {
    if (std::isfinite(v)) loudest = std::max(loudest, std::abs(v));
  }
  // Silent or empty buffers stop here, avoiding a division by zero.
  if (loudest <= 0.0f) return;
  applyGain(s, sane(peak) / loudest);
}

std::vector<int16_t> toPcm16(const Samples& s) {
  std::vector<int16_t> out(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    // Finiteness is tested first because clamp would let NaN through to lround.
    float v = std::isfinite(s[i]) ? std::clamp(s[i], -1.0f, 1.0f) : 0.0f;
    // Full scale is symmetric: -1 becomes -32767, never -32768.
    out[i] = static_cast<int16_t>(std::lround(v * 32767.0f));
  }
  return out;
}

namespace {

// A pitch multiplier of zero, NaN or absurd size would make silence or noise; keep it musical.
float pitchOf(float p) {
  // The range is three octaves either way; NaN and infinity become 1, while 0 becomes 0.125.
  return std::clamp(sane(p, 1.0f), 0.125f, 8.0f);
}

Samples note(Wave wave, float hz, float seconds, const Adsr& env, float duty = 0.5f) {
  Samples s = tone(wave, hz, seconds, duty);
  applyEnvelope(s, env);
  return s;
}

}  // namespace

std::vector<int16_t> synthBlip(float pitch) {
  const float p = pitchOf(pitch);
  Samples s = note(Wave::Square, 880.0f * p, 0.08f, {0.002f, 0.03f, 0.5f, 0.03f});
  lowPass(s, 6000.0f);
  normalize(s, 0.6f);
  return toPcm16(s);
}

std::vector<int16_t> synthLaser(float pitch) {
  const float p = pitchOf(pitch);
  Samples s = sweep(Wave::Square, 1400.0f * p, 220.0f * p, 0.22f, 0.3f);
  applyEnvelope(s, {0.002f, 0.05f, 0.6f, 0.1f});
  lowPass(s, 8000.0f, 2500.0f);
  normalize(s, 0.6f);
  return toPcm16(s);
}

std::vector<int16_t> synthExplosion(float pitch) {
  const float p = pitchOf(pitch);
  const float len = 0.8f;
  Samples crackle = sweep(Wave::Noise, 3000.0f * p, 80.0f * p, len, 0.5f, 7);
  lowPass(crackle, 4000.0f * p, 300.0f * p);
  Samples rumble = sweep(Wave::Sine, 90.0f * p, 35.0f * p, len);
  Samples s = mix(crackle, rumble, 1.0f, 0.6f);
  applyEnvelope(s, {0.003f, 0.2f, 0.5f, 0.5f});
  normalize(s, 0.85f);
  return toPcm16(s);
}

std::vector<int16_t> synthCoin(float pitch) {
  const float p = pitchOf(pitch);
  Samples first = note(Wave::Square, 988.0f * p, 0.07f, {0.002f, 0.02f, 0.8f, 0.01f});
  Samples second = note(Wave::Square, 1319.0f * p, 0.28f, {0.002f, 0.08f, 0.5f, 0.18f});
  // Each note has already faded out under its own envelope, so the join makes no abrupt step.
  Samples s = concat(first, second);
  lowPass(s, 7000.0f);
  normalize(s, 0.55f);
  return toPcm16(s);
}

std::vector<int16_t> synthPowerUp(float pitch) {
  const float p = pitchOf(pitch);
  // C major arpeggio, each step gliding a little upward so it feels like it is climbing.
  const float steps[] = {523.25f, 659.25f, 783.99f, 1046.5f};
  Samples s;
  for (float hz : steps) {
    Samples n = sweep(Wave::Square, hz * p, hz * p * 1.06f, 0.07f, 0.25f);
    applyEnvelope(n, {0.002f, 0.02f, 0.7f, 0.015f});
    s = concat(s, n);
  }
  Samples held =
      mix(note(Wave::Triangle, 1046.5f * p, 0.25f, {0.002f, 0.05f, 0.6f, 0.15f}),
          note(Wave::Square, 2093.0f * p, 0.25f, {0.002f, 0.05f, 0.3f, 0.15f}, 0.25f), 1.0f, 0.3f);
  s = concat(s, held);
  lowPass(s, 9000.0f);
  normalize(s, 0.6f);
  return toPcm16(s);
}

std::vector<int16_t> synthHit(float pitch) {
  const float p = pitchOf(pitch);
  Samples crack = sweep(Wave::Noise, 6000.0f * p, 800.0f * p, 0.06f, 0.5f, 3);
  // The crack and the thud differ in length, so each gets its own envelope; mix() then pads the
  // shorter one with silence.
  applyEnvelope(crack, {0.001f, 0.02f, 0.3f, 0.03f});
  Samples thud = sweep(Wave::Square, 220.0f * p, 55.0f * p, 0.16f, 0.5f);
  lowPass(thud, 1500.0f);
  applyEnvelope(thud, {0.002f, 0.04f, 0.5f, 0.09f});
  Samples s = mix(crack, thud, 0.7f, 1.0f);
  normalize(s, 0.8f);
  return toPcm16(s);
}

std::vector<int16_t> synthWhoosh(float pitch) {
  const float p = pitchOf(pitch);
  Samples s = sweep(Wave::Noise, 0.0f, 0.0f, 0.45f, 0.5f, 11);
  // White noise has no pitch of its own, so p acts only through the cutoff here.
  lowPass(s, 300.0f * p, 2500.0f * p);
  applyEnvelope(s, {0.2f, 0.05f, 0.8f, 0.2f});
  normalize(s, 0.5f);
  return toPcm16(s);
}

std::vector<int16_t> synthClick(float pitch) {
  const float p = pitchOf(pitch);
  Samples s = mix(tone(Wave::Square, 2000.0f * p, 0.012f),
                  sweep(Wave::Noise, 0.0f, 0.0f, 0.012f, 0.5f, 5), 0.7f, 0.3f);
  applyEnvelope(s, {0.0005f, 0.004f, 0.3f, 0.004f});
  normalize(s, 0.5f);
  return toPcm16(s);
}

}  // namespace eng
