/*
 * Steps a pool of short-lived particles and draws them as tinted sprites or squares. A step first
 * ages, moves and compacts the live particles, then turns the emission rate into a whole number of
 * births and spawns each with the age it has reached by the end of the step. Continuous emission
 * and bursts share one capped pool and one random generator, so the order of calls affects what a
 * seed produces. Drawing only reads the emitter, using the size and colour stored by the last
 * refresh.
 */
#include "engine/render/particles.h"

#include <algorithm>
#include <cmath>

#include "engine/render/renderer.h"

namespace eng {
namespace {

Color lerp(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

}  // namespace

ParticleEmitter::ParticleEmitter(ParticleSettings settings, uint64_t seed)
    : settings_(std::move(settings)), rng_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}

float ParticleEmitter::random01() {
  // 64-bit LCG with an xorshift-multiply output: cheap, and plenty for sparks.
  rng_ = rng_ * 6364136223846793005ull + 1442695040888963407ull;
  uint64_t x = rng_;
  x ^= x >> 33;
  x *= 0xFF51AFD7ED558CCDull;
  x ^= x >> 33;
  // The top 24 bits convert to float exactly, so the largest result is 16777215/16777216 and
  // rounding cannot yield 1.
  return static_cast<float>(x >> 40) * (1.0f / 16777216.0f);  // [0, 1)
}

bool ParticleEmitter::emitting() const {
  return emitting_ && (settings_.duration <= 0 || elapsed_ < settings_.duration);
}

// The generator, position, emitting flag and emitted total are kept, so emission afterwards
// continues the random sequence instead of replaying it.
void ParticleEmitter::clear() {
  particles_.clear();
  carry_ = 0;
  elapsed_ = 0;
}

void ParticleEmitter::setPosition(Vec2 p) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
  pos_ = p;
  hasPos_ = true;
}

void ParticleEmitter::refresh(Particle& p) const {
  float t = p.lifetime > 0 ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1;
  p.size = std::max(0.0f, settings_.startSize + (settings_.endSize - settings_.startSize) * t);
  Color s = settings_.startColor;
  Color e = settings_.endColor.value_or(Color{s.r, s.g, s.b, 0});
  p.color = lerp(s, e, t);
}

void ParticleEmitter::spawn(Vec2 at, float preAge) {
  if (static_cast<int>(particles_.size()) >= settings_.maxParticles) return;
  const ParticleSettings& s = settings_;
  Particle p;
  float spread = std::clamp(s.spreadDeg, 0.0f, 360.0f);
  float angle = (s.directionDeg + range(-spread / 2, spread / 2)) * kDeg2Rad;
  float speed = range(std::min(s.speedMin, s.speedMax), std::max(s.speedMin, s.speedMax));
  p.vel = {std::cos(angle) * speed, std::sin(angle) * speed};
  float jitter = std::clamp(s.lifetimeJitter, 0.0f, 1.0f);
  p.lifetime = std::max(1e-3f, s.lifetime * (1 + range(-jitter, jitter)));
  p.spinDeg = range(s.spinMinDeg, s.spinMaxDeg);
  Vec2 offset;
  if (s.shapeRadius > 0) {
    // The square root spreads starts evenly over the disc's area: a draw of 0.25 gives half the
    // radius, which encloses a quarter of the area.
    float r = s.shapeRadius * std::sqrt(random01());
    float a = random01() * 360 * kDeg2Rad;
    offset = {std::cos(a) * r, std::sin(a) * r};
  }
  p.pos = (s.localSpace ? Vec2{} : at) + offset;
  // Counted before the early return, so the total includes particles that never reach the pool.
  ++emittedTotal_;
  if (preAge >= p.lifetime) return;  // born and gone within the same step
  // Catch up on the part of the step it has already lived.
  p.pos += p.vel * preAge + s.gravity * (0.5f * preAge * preAge);
  p.vel += s.gravity * preAge;
  p.rotationDeg = p.spinDeg * preAge;
  p.age = preAge;
  refresh(p);
  particles_.push_back(p);
}

void ParticleEmitter::update(float dt, Vec2 emitterPos) {
  if (!std::isfinite(dt) || dt < 0) dt = 0;
  if (!std::isfinite(emitterPos.x) || !std::isfinite(emitterPos.y))
    emitterPos = hasPos_ ? pos_ : Vec2{};
  Vec2 from = hasPos_ ? pos_ : emitterPos;
  pos_ = emitterPos;
  hasPos_ = true;

  const Vec2 g = settings_.gravity;
  size_t keep = 0;
  for (Particle& p : particles_) {
    p.age += dt;
    if (p.age >= p.lifetime) continue;
    // Position must come first: it needs the velocity from the start of the step, and the new one
    // would add an extra g * dt * dt.
    p.pos += p.vel * dt + g * (0.5f * dt * dt);
    p.vel += g * dt;
    p.rotationDeg += p.spinDeg * dt;
    refresh(p);
    // Survivors slide down in place and keep their order; keep never passes the particle being
    // read.
    particles_[keep++] = p;
  }
  particles_.resize(keep);

  if (!emitting() || dt <= 0) return;
  float rate = std::max(0.0f, settings_.emissionRate);
  float emitTime = dt;
  if (settings_.duration > 0) emitTime = std::min(dt, settings_.duration - elapsed_);
  elapsed_ += dt;
  if (rate <= 0 || !std::isfinite(rate) || emitTime <= 0) return;
  float before = carry_;
  float owed = before + rate * emitTime;
  // Never loop more than the pool can take; the rest of a huge step is simply dropped.
  double due = std::floor(static_cast<double>(owed));
  // The limit can be lowered through settings() below the live count, hence the clamp at 0.
  int room = std::max(0, settings_.maxParticles - static_cast<int>(particles_.size()));
  int n = static_cast<int>(std::min<double>(due, room));
  // Subtracts due, not n, so births refused by a full pool are not repaid later: owed 3.7 with
  // room for 1 still carries 0.7.
  carry_ = static_cast<float>(owed - due);
  for (int k = 1; k <= n; ++k) {
    // The k-th particle was due when the running count crossed floor(before) + k.
    float bornAt = (static_cast<float>(std::floor(before) + k) - before) / rate;
    bornAt = std::clamp(bornAt, 0.0f, dt);
    Vec2 at = from + (emitterPos - from) * (dt > 0 ? bornAt / dt : 1);
    spawn(at, dt - bornAt);
  }
}

void ParticleEmitter::burst(int n) {
  int room = std::max(0, settings_.maxParticles - static_cast<int>(particles_.size()));
  n = std::min(n, room);
  for (int i = 0; i < n; ++i) spawn(pos_, 0);
}

void drawParticles(Renderer& r, const ParticleEmitter& e,
                   const std::function<Vec2(Vec2)>& worldToScreen, float pixelsPerUnit) {
  const std::string& sprite = e.settings().sprite;
  Vec2 art = sprite.empty() ? Vec2{} : r.spriteSize(sprite);
  float aspect = art.y > 0 ? art.x / art.y : 1;
  for (const Particle& p : e.particles()) {
    Vec2 world = e.worldPos(p);
    Vec2 at = worldToScreen ? worldToScreen(world) : world;
    float px = p.size * pixelsPerUnit;
    // The negated test also skips a NaN size.
    if (!(px > 0)) continue;
    if (sprite.empty()) {
      r.drawRect({at.x - px / 2, at.y - px / 2, px, px}, p.color);
      continue;
    }
    DrawSprite d;
    d.sprite = sprite;
    d.center = at;
    d.size = {px * aspect, px};
    d.rotationDeg = p.rotationDeg;
    d.tint = p.color;
    r.draw(d);
  }
}

}  // namespace eng
