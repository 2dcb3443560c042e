// Every sound effect, synthesised from oscillators, noise, envelopes and filters.
// Short and punchy for the frequent ones (shots, hits, coins), longer for the big moments
// (beam, transformation, boss announcement, game over).
#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "art/art.h"
#include "engine/audio/audio.h"
#include "engine/audio/synth.h"

namespace art {

namespace {

using eng::Adsr;
using eng::Samples;
using eng::Wave;

constexpr float kTau = 6.2831853f;

// Oscillator whose pitch follows any curve over time (vibrato, wobble, chirps).
Samples osc(Wave w, float seconds, const std::function<float(float)>& hz) {
  const int n = eng::samplesFor(seconds);
  Samples s(static_cast<size_t>(n));
  double phase = 0;
  for (int i = 0; i < n; ++i) {
    const float t = static_cast<float>(i) / eng::kSynthRate;
    phase += hz(t) / eng::kSynthRate;
    phase -= std::floor(phase);
    const float p = static_cast<float>(phase);
    switch (w) {
      case Wave::Square:
        s[i] = p < 0.5f ? 1.0f : -1.0f;
        break;
      case Wave::Saw:
        s[i] = 2 * p - 1;
        break;
      case Wave::Triangle:
        s[i] = 4 * std::fabs(p - 0.5f) - 1;
        break;
      default:
        s[i] = std::sin(kTau * p);
        break;
    }
  }
  return s;
}

Samples env(Samples s, float a, float d, float sus, float r) {
  eng::applyEnvelope(s, Adsr{a, d, sus, r});
  return s;
}

// Concatenate with a gap of silence in between.
Samples then(const Samples& a, const Samples& b, float gap = 0) {
  return eng::concat(eng::concat(a, eng::silence(gap)), b);
}

// b starts `at` seconds into a.
Samples overlay(const Samples& a, const Samples& b, float at, float gain = 1) {
  return eng::mix(a, eng::concat(eng::silence(at), b), 1, gain);
}

Samples note(Wave w, float hz, float seconds, float decay = 0.08f) {
  return env(eng::tone(w, hz, seconds), 0.004f, decay, 0.5f, seconds * 0.4f);
}

std::vector<int16_t> done(Samples s, float peak = 0.8f) {
  eng::normalize(s, peak);
  return eng::toPcm16(s);
}

Samples fromPcm(const std::vector<int16_t>& v) {
  Samples s(v.size());
  for (size_t i = 0; i < v.size(); ++i) s[i] = v[i] / 32768.0f;
  return s;
}

Samples zap(float from, float to, float seconds, float duty = 0.35f) {
  Samples s = eng::mix(eng::sweep(Wave::Square, from, to, seconds, duty),
                       eng::sweep(Wave::Sine, from * 0.5f, to * 0.5f, seconds), 0.5f, 0.7f);
  eng::lowPass(s, 6000, 1500);
  return env(s, 0.002f, 0.03f, 0.6f, seconds * 0.5f);
}

Samples noiseBurst(float seconds, float cutoffFrom, float cutoffTo, uint32_t seed = 3) {
  Samples s = eng::sweep(Wave::Noise, eng::kSynthRate, eng::kSynthRate, seconds, 0.5f, seed);
  eng::lowPass(s, cutoffFrom, cutoffTo);
  return s;
}

Samples boom(float seconds, float pitch = 1) {
  Samples body =
      env(noiseBurst(seconds, 2500 * pitch, 120 * pitch, 9), 0.003f, 0.08f, 0.5f, seconds * 0.7f);
  Samples thump = env(eng::sweep(Wave::Sine, 140 * pitch, 40 * pitch, seconds * 0.6f), 0.002f,
                      0.05f, 0.6f, seconds * 0.3f);
  return eng::mix(body, thump, 0.8f, 1.0f);
}

// A loop of `bars` bars of four beats: each bar a chord (root frequency and the two notes above
// it), played as a bass note on beats one and three and an arpeggio on every eighth. Every note
// ends inside the loop, so it joins end to start without a click.
Samples musicLoop(const std::vector<std::array<float, 3>>& chords, float bpm, float lead,
                  float hat) {
  const float beat = 60 / bpm, eighth = beat / 2;
  const float length = beat * 4 * static_cast<float>(chords.size());
  Samples out = eng::silence(length);
  auto put = [&](const Samples& n, float at, float gain) {
    const size_t from = static_cast<size_t>(eng::samplesFor(at));
    for (size_t i = 0; i < n.size() && from + i < out.size(); ++i) out[from + i] += n[i] * gain;
  };
  for (size_t b = 0; b < chords.size(); ++b) {
    const auto& c = chords[b];
    const float bar = static_cast<float>(b) * beat * 4;
    for (int k = 0; k < 2; ++k)
      put(env(eng::tone(Wave::Triangle, c[0] / 2, beat * 1.8f), 0.01f, 0.2f, 0.6f, 0.3f),
          bar + k * beat * 2, 0.5f);
    const float arp[8] = {c[0], c[1], c[2], c[1] * 2, c[2], c[1], c[0] * 2, c[2]};
    for (int k = 0; k < 8; ++k) {
      put(env(eng::tone(Wave::Square, arp[k], eighth * 0.9f, 0.25f), 0.004f, 0.06f, 0.35f,
              eighth * 0.4f),
          bar + k * eighth, lead);
      put(env(noiseBurst(0.03f, 9000, 6000, 11 + k), 0.001f, 0.01f, 0.2f, 0.015f), bar + k * eighth,
          k % 2 ? hat : hat * 0.5f);
    }
  }
  eng::lowPass(out, 5000);
  return out;
}

// Each effect by name, with its own synthesis: the game registers these as clip sources, so
// nothing is synthesised unless a device is open to hear it.
using Pcm = std::vector<int16_t>;
struct SoundDef {
  const char* name;
  Pcm (*make)();
};

const std::vector<SoundDef>& soundDefs() {
  static const std::vector<SoundDef> defs = {
      // Lane step: a quick upward "whup" with a breath of air.
      {"step",
       [] {
         return done(
             eng::mix(env(eng::sweep(Wave::Triangle, 380, 950, 0.1f), 0.003f, 0.03f, 0.6f, 0.05f),
                      env(noiseBurst(0.1f, 4000, 1500), 0.01f, 0.03f, 0.3f, 0.05f), 1, 0.25f),
             0.6f);
       }},
      // Single shot: a bright falling zap.
      {"shot", [] { return done(zap(1500, 380, 0.16f), 0.65f); }},
      // Burst: three quick zaps, each a little higher.
      {"burst",
       [] {
         return done(then(then(zap(1300, 420, 0.07f), zap(1450, 460, 0.07f), 0.02f),
                          zap(1600, 500, 0.07f), 0.02f),
                     0.65f);
       }},
      // Beam: a charging whine that rises into a roaring, wobbling hum.
      {"beam",
       [] {
         Samples charge = env(eng::sweep(Wave::Sine, 200, 1400, 0.35f), 0.02f, 0.1f, 0.8f, 0.05f);
         Samples hum =
             osc(Wave::Saw, 1.1f, [](float t) { return 110 + 8 * std::sin(kTau * 9 * t); });
         eng::lowPass(hum, 1800, 600);
         Samples sizzle = noiseBurst(1.1f, 5000, 2000, 5);
         Samples body = env(eng::mix(hum, sizzle, 0.9f, 0.25f), 0.02f, 0.1f, 0.8f, 0.4f);
         Samples sing = env(
             osc(Wave::Triangle, 1.1f, [](float t) { return 880 + 30 * std::sin(kTau * 7 * t); }),
             0.05f, 0.1f, 0.6f, 0.4f);
         return done(overlay(charge, eng::mix(body, sing, 1, 0.3f), 0.3f), 0.75f);
       }},
      // Dragon: a growling roar sweeping down.
      {"dragon",
       [] {
         Samples growl = osc(Wave::Saw, 1.0f,
                             [](float t) { return 95 - 35 * t + 12 * std::sin(kTau * 23 * t); });
         eng::lowPass(growl, 1400, 300);
         Samples breath = noiseBurst(1.0f, 1800, 300, 7);
         return done(env(eng::mix(growl, breath, 1, 0.7f), 0.06f, 0.2f, 0.8f, 0.45f), 0.8f);
       }},
      {"hit", [] { return eng::synthHit(1.1f); }},
      // Enemy death: a small pop and a falling squeak.
      {"enemydie",
       [] {
         return done(eng::mix(boom(0.35f, 1.6f),
                              env(eng::sweep(Wave::Square, 900, 120, 0.22f, 0.3f), 0.002f, 0.05f,
                                  0.5f, 0.1f),
                              1, 0.3f),
                     0.75f);
       }},
      // Boss death: two big booms rolling into each other.
      {"bossdie",
       [] { return done(overlay(boom(1.0f, 0.7f), boom(1.2f, 0.5f), 0.25f, 0.9f), 0.85f); }},
      // Generic pickup: a quick rising arpeggio.
      {"pickup",
       [] {
         return done(then(then(note(Wave::Square, 660, 0.06f), note(Wave::Square, 880, 0.06f)),
                          note(Wave::Square, 1320, 0.1f)),
                     0.45f);
       }},
      {"coin", [] { return eng::synthCoin(1.0f); }},
      // Big coin: a cascade of chimes.
      {"bigcoin",
       [] {
         Samples s = fromPcm(eng::synthCoin(1.0f));
         s = overlay(s, fromPcm(eng::synthCoin(1.26f)), 0.08f, 0.9f);
         s = overlay(s, fromPcm(eng::synthCoin(1.5f)), 0.16f, 0.9f);
         s = overlay(s, fromPcm(eng::synthCoin(2.0f)), 0.26f, 0.8f);
         return done(s, 0.75f);
       }},
      // Bean: a bubbly double bloop.
      {"bean",
       [] {
         Samples b1 = env(eng::sweep(Wave::Sine, 280, 900, 0.09f), 0.003f, 0.04f, 0.5f, 0.04f);
         Samples b2 = env(eng::sweep(Wave::Sine, 420, 1300, 0.1f), 0.003f, 0.04f, 0.5f, 0.05f);
         return done(then(b1, b2, 0.02f), 0.6f);
       }},
      // Shield: a shimmering rising sweep with a soft whoosh.
      {"shield",
       [] {
         Samples sh = osc(Wave::Triangle, 0.45f,
                          [](float t) { return 400 + 1500 * t + 40 * std::sin(kTau * 30 * t); });
         Samples sh2 = osc(Wave::Triangle, 0.45f, [](float t) { return 603 + 2250 * t; });
         Samples air = fromPcm(eng::synthWhoosh(1.2f));
         return done(
             eng::mix(env(eng::mix(sh, sh2, 0.6f, 0.4f), 0.03f, 0.1f, 0.6f, 0.2f), air, 1, 0.5f),
             0.6f);
       }},
      // Transformation: a long rising power chord with a rushing wind.
      {"transform",
       [] {
         Samples rise =
             osc(Wave::Saw, 1.3f, [](float t) { return 110 * std::pow(2.0f, t * 1.5f); });
         Samples fifth =
             osc(Wave::Saw, 1.3f, [](float t) { return 165 * std::pow(2.0f, t * 1.5f); });
         Samples chord = eng::mix(rise, fifth, 0.6f, 0.4f);
         eng::lowPass(chord, 600, 4000);
         Samples wind = noiseBurst(1.3f, 500, 6000, 11);
         Samples body = env(eng::mix(chord, wind, 1, 0.35f), 0.1f, 0.3f, 0.8f, 0.35f);
         Samples sparkle = fromPcm(eng::synthPowerUp(2.0f));
         return done(overlay(body, sparkle, 0.9f, 0.8f), 0.85f);
       }},
      // Boss announcement: an ominous brass swell over a drum hit, then a second lower blast.
      {"boss",
       [] {
         auto brass = [](float root, float seconds) {
           Samples s = eng::mix(eng::mix(eng::tone(Wave::Saw, root, seconds),
                                         eng::tone(Wave::Saw, root * 1.5f, seconds), 0.5f, 0.35f),
                                eng::tone(Wave::Saw, root * 2.01f, seconds), 1, 0.25f);
           eng::lowPass(s, 500, 1800);
           return env(s, 0.08f, 0.15f, 0.8f, seconds * 0.4f);
         };
         Samples s = eng::mix(brass(98, 0.6f), boom(0.5f, 0.6f), 0.8f, 0.9f);
         s = overlay(s, eng::mix(brass(73.4f, 1.0f), boom(0.6f, 0.5f), 0.8f, 0.9f), 0.55f);
         return done(s, 0.85f);
       }},
      {"button",
       [] {
         return done(
             eng::mix(fromPcm(eng::synthClick(1.0f)), fromPcm(eng::synthBlip(1.2f)), 0.7f, 0.6f),
             0.55f);
       }},
      // Purchase: a cash ring, three bright notes and a sparkle.
      {"buy",
       [] {
         Samples s =
             then(then(note(Wave::Triangle, 1046.5f, 0.07f), note(Wave::Triangle, 1318.5f, 0.07f)),
                  note(Wave::Triangle, 1568, 0.25f, 0.15f));
         s = overlay(s, fromPcm(eng::synthCoin(1.4f)), 0.12f, 0.7f);
         return done(s, 0.7f);
       }},
      // Hurt: a dull thud with a falling buzz.
      {"hurt",
       [] {
         return done(eng::mix(boom(0.22f, 1.2f),
                              env(eng::sweep(Wave::Square, 420, 140, 0.22f, 0.4f), 0.002f, 0.05f,
                                  0.5f, 0.1f),
                              0.8f, 0.45f),
                     0.75f);
       }},
      // Game over: a falling three-note phrase, the last one held.
      {"gameover",
       [] {
         Samples s = then(
             then(note(Wave::Triangle, 392, 0.22f, 0.1f),
                  note(Wave::Triangle, 329.6f, 0.22f, 0.1f)),
             env(osc(Wave::Triangle, 0.9f,
                     [](float t) { return 261.6f * (1 - 0.06f * t) + 3 * std::sin(kTau * 5 * t); }),
                 0.01f, 0.2f, 0.6f, 0.5f));
         Samples bass = then(eng::silence(0.44f), note(Wave::Sine, 130.8f, 0.9f, 0.3f));
         return done(eng::mix(s, bass, 1, 0.5f), 0.7f);
       }},
      // Teleport: a warping chirp down and back up.
      {"tele",
       [] {
         return done(env(osc(Wave::Sine, 0.32f,
                             [](float t) {
                               const float u = t / 0.32f;
                               return 300 + 1400 * std::fabs(1 - 2 * u) +
                                      80 * std::sin(kTau * 40 * t);
                             }),
                         0.005f, 0.05f, 0.7f, 0.1f),
                     0.6f);
       }},
      // Music of the menu: an easy minor loop, four bars at 100 beats a minute.
      {"musicmenu",
       [] {
         return done(musicLoop({{{220, 261.6f, 329.6f}},
                                {{174.6f, 220, 261.6f}},
                                {{261.6f, 329.6f, 392}},
                                {{196, 246.9f, 293.7f}}},
                               100, 0.22f, 0.06f),
                     0.5f);
       }},
      // Music of the run: the same kind of loop, brighter and at 132 beats a minute.
      {"musicrun",
       [] {
         return done(musicLoop({{{220, 261.6f, 329.6f}},
                                {{220, 261.6f, 329.6f}},
                                {{174.6f, 220, 261.6f}},
                                {{196, 246.9f, 293.7f}},
                                {{220, 261.6f, 329.6f}},
                                {{220, 261.6f, 329.6f}},
                                {{146.8f, 174.6f, 220}},
                                {{164.8f, 207.7f, 246.9f}}},
                               132, 0.3f, 0.12f),
                     0.5f);
       }},
      // UFO: the classic wobbling saucer whine.
      {"ufo",
       [] {
         return done(env(osc(Wave::Triangle, 1.2f,
                             [](float t) { return 700 + 250 * std::sin(kTau * 6 * t) + 100 * t; }),
                         0.1f, 0.2f, 0.8f, 0.3f),
                     0.55f);
       }},
  };
  return defs;
}

}  // namespace

std::vector<std::pair<std::string, std::vector<int16_t>>> soundBank() {
  std::vector<std::pair<std::string, std::vector<int16_t>>> bank;
  for (const SoundDef& d : soundDefs()) bank.emplace_back(d.name, d.make());
  return bank;
}

void registerSounds(eng::Audio& a) {
  // Only the names now; each clip is synthesised when a device opens (headless runs never).
  for (const SoundDef& d : soundDefs()) a.registerClipSource(d.name, d.make);
}

}  // namespace art
