#pragma once
// Tiny sound synthesis kit: the game's effects are made in code, so the art code builds them from
// oscillators, an envelope and a filter instead of shipping sample files. Everything works on float
// buffers (-1..1) at 44.1 kHz mono and is deterministic: the same call gives the same samples.
#include <cstdint>
#include <vector>

namespace eng {

constexpr int kSynthRate = 44100;

using Samples = std::vector<float>;

enum class Wave { Sine, Square, Saw, Triangle, Noise };

// Attack, decay and release in seconds; sustain is a level 0..1.
struct Adsr {
  float attack = 0.005f;
  float decay = 0.05f;
  float sustain = 0.7f;
  float release = 0.05f;
};

// Number of samples for a duration (negative or NaN durations give 0).
int samplesFor(float seconds);

// One oscillator whose pitch glides from startHz to endHz over the whole buffer (exponentially when
// both are positive, so an octave takes the same time anywhere in the sweep). For Noise the pitch
// is the rate at which a new random value is drawn; at or above kSynthRate it is plain white noise.
// `duty` is the high fraction of a square wave. `seed` only matters for Noise.
Samples sweep(Wave wave, float startHz, float endHz, float seconds, float duty = 0.5f,
              uint32_t seed = 1);

// Steady tone: sweep() with the same start and end pitch.
Samples tone(Wave wave, float hz, float seconds, float duty = 0.5f, uint32_t seed = 1);

// Silence of the given length.
Samples silence(float seconds);

// Envelope value at time t for a sound that lasts totalSeconds; the release ends exactly at the
// end. When the stages don't fit, attack, decay and release are shortened in proportion.
float adsrLevel(const Adsr& env, float t, float totalSeconds);

// Multiplies the buffer by the envelope in place.
void applyEnvelope(Samples& s, const Adsr& env);

// One-pole low-pass whose cutoff glides from startHz to endHz across the buffer (endHz < 0: fixed).
void lowPass(Samples& s, float startHz, float endHz = -1.0f);

// Sum of two buffers, each scaled; the result is as long as the longer one.
Samples mix(const Samples& a, const Samples& b, float gainA = 1.0f, float gainB = 1.0f);

// b appended after a.
Samples concat(const Samples& a, const Samples& b);

void applyGain(Samples& s, float gain);

// Scales so that the loudest sample has magnitude `peak` (a silent buffer stays silent).
void normalize(Samples& s, float peak = 0.8f);

// Converts to 16-bit samples, clipping anything outside -1..1 (NaN becomes 0).
std::vector<int16_t> toPcm16(const Samples& s);

// Ready-made effects for the game. `pitch` scales every frequency so one recipe can give variants.
std::vector<int16_t> synthBlip(float pitch = 1.0f);       // short menu beep
std::vector<int16_t> synthLaser(float pitch = 1.0f);      // falling zap
std::vector<int16_t> synthExplosion(float pitch = 1.0f);  // rumbling noise burst
std::vector<int16_t> synthCoin(float pitch = 1.0f);       // two-note pickup chime
std::vector<int16_t> synthPowerUp(float pitch = 1.0f);    // rising arpeggio
std::vector<int16_t> synthHit(float pitch = 1.0f);        // punchy thud with a crack
std::vector<int16_t> synthWhoosh(float pitch = 1.0f);     // filtered noise swell
std::vector<int16_t> synthClick(float pitch = 1.0f);      // tiny UI tick

}  // namespace eng
