#pragma once
// ParticleEmitter: a small, self-contained particle simulation (sparks, dust, coin glitter).
//
// Everything is in world units and seconds, y up: speeds in units/s, gravity in units/s², sizes
// in units (drawParticles turns them into pixels). Directions are degrees counter-clockwise from
// +x, so 90 is straight up. The emitter owns its random generator, seeded in the constructor:
// the same seed and the same calls give the same particles, on every machine.
//
//   ParticleSettings s;
//   s.startColor = {1, 0.8f, 0.2f};
//   s.emissionRate = 40;
//   s.directionDeg = 90;
//   s.spreadDeg = 30;
//   ParticleEmitter sparks(s, /*seed=*/7);
//   sparks.update(dt, heroFeet);
//   drawParticles(renderer, sparks, toScreen, 100);
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/objects/math.h"

namespace eng {

class Renderer;

struct ParticleSettings {
  Color startColor = {1, 1, 1, 1};
  std::optional<Color> endColor =
      std::nullopt;          // colour at the end of life; unset: startColor fading out
  float emissionRate = 10;   // particles per second while emitting (0: bursts only)
  float lifetime = 1;        // seconds
  float lifetimeJitter = 0;  // each particle lives lifetime * (1 ± jitter)
  float speedMin = 1, speedMax = 2;
  float directionDeg = 90;  // middle of the spray
  float spreadDeg = 360;    // full width of the spray around directionDeg
  Vec2 gravity = {0, 0};
  float startSize = 0.2f, endSize = 0.2f;  // world units, interpolated over life
  float spinMinDeg = 0, spinMaxDeg = 0;    // degrees per second
  float shapeRadius = 0;    // particles start anywhere in this disc around the emitter
  std::string sprite = {};  // empty: drawn as plain squares
  int maxParticles = 200;   // live particles at most; new ones are dropped past this
  bool localSpace = false;  // true: particles move with the emitter
  float duration = 0;       // seconds of emission, then it stops; 0: endless
};

struct Particle {
  Vec2 pos = {0, 0};  // world position, or offset from the emitter in local space
  Vec2 vel = {0, 0};
  float age = 0;
  float lifetime = 1;
  float rotationDeg = 0;
  float spinDeg = 0;
  float size = 0;              // current size, world units
  Color color = {1, 1, 1, 1};  // current colour
};

class ParticleEmitter {
 public:
  explicit ParticleEmitter(ParticleSettings settings = {}, uint64_t seed = 1);

  // Advances the simulation by dt seconds with the emitter now at emitterPos. Particles born
  // during the step are spread along it (and along the emitter's path) so they do not clump.
  void update(float dt, Vec2 emitterPos);
  // Emits n particles at once at the emitter's last position (within maxParticles).
  void burst(int n);

  const std::vector<Particle>& particles() const { return particles_; }
  Vec2 worldPos(const Particle& p) const { return settings_.localSpace ? p.pos + pos_ : p.pos; }

  void setEmitting(bool on) { emitting_ = on; }
  bool emitting() const;  // false once stopped or past its duration
  bool alive() const { return emitting() || !particles_.empty(); }
  void clear();              // drops every particle and restarts the duration
  void setPosition(Vec2 p);  // moves the emitter without sweeping a trail of particles

  const ParticleSettings& settings() const { return settings_; }
  ParticleSettings& settings() { return settings_; }
  uint64_t emittedTotal() const { return emittedTotal_; }

 private:
  void spawn(Vec2 at, float preAge);
  void refresh(Particle& p) const;  // size and colour from age
  float random01();
  float range(float lo, float hi) { return lo + (hi - lo) * random01(); }

  ParticleSettings settings_;
  std::vector<Particle> particles_;
  uint64_t rng_;
  Vec2 pos_;
  bool hasPos_ = false;
  bool emitting_ = true;
  float carry_ = 0;    // fraction of a particle owed from earlier steps
  float elapsed_ = 0;  // emission time so far, for duration
  uint64_t emittedTotal_ = 0;
};

// Draws every particle as its sprite (or a square), sized size * pixelsPerUnit, tinted by its
// colour, at worldToScreen(world position).
void drawParticles(Renderer& r, const ParticleEmitter& e,
                   const std::function<Vec2(Vec2)>& worldToScreen, float pixelsPerUnit);

}  // namespace eng
