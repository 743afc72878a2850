// ParticleBurst: emission with the world's random generator, Euler steps.
#include "engine/world2d/ParticleBurst.h"

#include "engine/core/EnabledList.h"
#include "engine/core/World.h"
#include "engine/world2d/World2DRegistry.h"

#include <cmath>

namespace engine {

void ParticleBurst::Awake() {
  if (playOnAwake) Play();
}

void ParticleBurst::Play() {
  World& w = world();
  Vec3 origin = transform().position();
  for (int i = 0; i < count; ++i) {
    Particle p;
    // Positions are in world space, so particles already emitted do not follow the object when it
    // moves.
    p.position = origin;
    float angle = w.RandomRange(angleMin, angleMax) * kDeg2Rad;
    float speed = w.RandomRange(speedMin, speedMax);
    p.velocity = {std::cos(angle) * speed, std::sin(angle) * speed};
    // Lifetime 1 with jitter 0.2 gives 0.8 to 1 second. Clamping the jitter keeps the result from
    // turning negative.
    p.lifetime = lifetime * (1 - w.RandomRange(0, Clamp01(lifetimeJitter)));
    p.rotation = w.RandomRange(0, 360);
    p.spin = w.RandomRange(-spinMax, spinMax);
    particles_.push_back(p);
  }
}

void ParticleBurst::Stop() { particles_.clear(); }

Color ParticleBurst::ColorOf(const Particle& p) const {
  // A lifetime of 0 counts as fully aged, which avoids dividing by zero.
  return Color::Lerp(startColor, endColor, p.lifetime > 0 ? Clamp01(p.age / p.lifetime) : 1);
}

float ParticleBurst::SizeOf(const Particle& p) const {
  return Lerp(startSize, endSize, p.lifetime > 0 ? Clamp01(p.age / p.lifetime) : 1);
}

void ParticleBurst::Update() {
  if (particles_.empty()) return;
  const Time& t = world().time();
  float dt = float(useUnscaledTime ? t.unscaledDeltaTime : t.deltaTime);
  for (auto& p : particles_) {
    p.age += dt;
    // Velocity is updated before position, so gravity acts within the same step: from rest, -9.8
    // over 0.1 s gives -0.98 and a move of -0.098.
    p.velocity += gravity * dt;
    p.position += Vec3(p.velocity * dt);
    p.rotation += p.spin * dt;
  }
  // Runs after ageing, so particles that remain are younger than their lifetime.
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
}

void ParticleBurst::OnEnable() { AddEnabled(World2DRegistry::Of(world()).particles, this); }
// Only the registry entry goes; particles_ keeps its contents, unlike in Stop().
void ParticleBurst::OnDisable() { RemoveEnabled(World2DRegistry::Of(world()).particles, this); }

}  // namespace engine
