// Particle bursts: Play emits a number of small sprites at the object's
// position with random directions and speeds; they fall under gravity,
// change colour (usually fading out) and die after their lifetime. Drawn
// like sprites, at the burst's sorting layer and order.
#pragma once
#include "engine/core/Object.h"
#include "engine/render/Sprite.h"

#include <vector>

namespace engine {

// A one-shot effect: the sparkle of a correct drop, a celebration.
class ParticleBurst : public Component {
public:
  struct Particle {
    Vec3 position;  // world
    Vec2 velocity;  // world units per second
    float age = 0;  // seconds
    float lifetime = 1;
    float rotation = 0;  // degrees
    float spin = 0;      // degrees per second
  };

  SpritePtr sprite;              // null: a plain square
  int count = 20;
  float lifetime = 1.0f;         // seconds
  float lifetimeJitter = 0.2f;   // up to this fraction shorter
  float speedMin = 1.0f, speedMax = 3.0f;    // world units per second
  float angleMin = 0, angleMax = 360;        // emission directions, degrees from +x
  float spinMax = 180;                        // degrees per second, either way
  Vec2 gravity{0, -9.8f};        // world units per second squared
  float startSize = 0.2f, endSize = 0.1f;    // world units
  Color startColor = Color::White();
  Color endColor{1, 1, 1, 0};
  int sortingLayer = 0;
  int sortingOrder = 0;
  int layer = 0;                 // culling layer
  bool playOnAwake = false;
  bool useUnscaledTime = false;

  void Play();  // emits a burst (adds to particles still alive)
  void Stop();  // removes every particle at once
  bool isPlaying() const { return !particles_.empty(); }
  const std::vector<Particle>& particles() const { return particles_; }
  // Colour and size of a particle now.
  Color ColorOf(const Particle& p) const;
  float SizeOf(const Particle& p) const;

  void Awake() override;
  void Update() override;
  void OnEnable() override;
  void OnDisable() override;

private:
  std::vector<Particle> particles_;
};

}  // namespace engine
