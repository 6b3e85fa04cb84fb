/*
 * Each frame is computed afresh from the effect's elapsed time: nothing is stored per particle.
 * Paint derives the progress p, a bounded count and a seed, then hands them to the routine for the
 * effect's kind. Those routines draw every random trait from Rand01 with a fixed property number
 * k, so a particle keeps its traits while p moves it along. Positions are worked out in world
 * units and sized by the camera's scale at their depth, except for the sparks of a hit, which
 * spread in the picture plane.
 */
#include "render/ParticlePainter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/ParticleSystem.h"

namespace sl::render {

namespace {

// Xor-shifts and odd multipliers are each reversible, so different inputs never collide here; 0
// stays 0.
uint32_t Hash(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

// A number from 0 to 1 for particle `i`'s property `k`.
float Rand01(uint32_t seed, int i, int k) {
  // Dropping 8 bits leaves 24, which a float holds exactly, so the result stays below 1. Changing
  // a k in a caller changes the look, and reusing one ties two traits together.
  return float(Hash(seed ^ Hash(uint32_t(i) * 0x9e3779b9U + uint32_t(k) * 0x85ebca6bU)) >> 8) / float(1 << 24);
}

uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// Fast at first, then slowing: p 0.5 is already 0.75 of the way.
float EaseOut(float p) { return 1 - (1 - p) * (1 - p); }

void Disc(DrawList& out, Vector2 c, float diameterX, float diameterY, Color color) {
  if (color.a <= 0 || diameterX <= 0 || diameterY <= 0) return;
  out.Circle({c.x - diameterX / 2, c.y - diameterY / 2, diameterX, diameterY}, color);
}

}  // namespace

void ParticlePainter::Paint(const ParticleSystem& effect, Vector3 position, const Camera& camera,
                            ShapePainter& shapes, DrawList& out) {
  if (!effect.isPlaying()) return;
  const float duration = effect.duration > 0 ? effect.duration : 1;
  const float p = std::clamp(effect.elapsed() / duration, 0.0f, 1.0f);
  // The lower bound of 1 also protects the divisions by count in Death and Hit.
  const int count = std::clamp(effect.particleCount, 1, kMaxParticles);
  // Each play of an effect (and each effect, by where it plays) scatters differently.
  const uint32_t seed = Hash(uint32_t(effect.playCount()) * 0x27d4eb2dU ^ Bits(position.x) ^ Hash(Bits(position.z)));
  // Any kind other than these two, not just "death", is drawn as a death puff.
  if (effect.kind == "hit")
    Hit(effect, position, p, seed, count, camera, out);
  else if (effect.kind == "win")
    Win(effect, position, effect.elapsed(), p, seed, count, camera, shapes, out);
  else
    Death(effect, position, p, seed, count, camera, out);
}

void ParticlePainter::Death(const ParticleSystem& e, Vector3 at, float p, uint32_t seed, int count,
                            const Camera& cam, DrawList& out) {
  // A quick pale flash, then blobs thrown out and up, shrinking and fading.
  if (p < 0.35f) {
    const Camera::Projected c = cam.Project(at + Vector3{0, 0.6f, 0});
    if (c.visible) {
      // The flash grows from 0.6 to 1.44 world units across while its alpha falls from 0.55 to 0
      // at p 0.35, so it ends without a jump.
      const float d = (0.6f + 2.4f * p) * c.scale;
      Disc(out, c.point, d, d, Color{1, 1, 1, 0.55f * (1 - p / 0.35f)});
    }
  }
  const float spread = EaseOut(p);
  for (int i = 0; i < count; ++i) {
    // Blobs start evenly spaced around the circle, each turned on by up to 0.3 of a full turn.
    const float a = (float(i) / float(count) + 0.3f * Rand01(seed, i, 0)) * 2 * kPi;
    const float speed = 0.6f + 0.8f * Rand01(seed, i, 1);
    const float dist = (0.2f + 1.3f * spread) * speed;
    // The rise peaks at p 0.55 with 0.605 * speed above the starting 0.5, then sinks to 0.2 *
    // speed at the end.
    const float up = 0.5f + (2.2f * p - 2.0f * p * p) * speed;
    const Vector3 where = at + Vector3{std::cos(a) * dist, up, std::sin(a) * dist * 0.7f};
    const Camera::Projected c = cam.Project(where);
    if (!c.visible) continue;
    const float d = (0.5f * (1 - p) + 0.08f) * (0.7f + 0.6f * Rand01(seed, i, 2)) * c.scale;
    const Color color = WithAlpha(Mix(e.color, Color::white(), 0.4f * Rand01(seed, i, 3)), 1 - p * p);
    Disc(out, c.point, d, d, color);
  }
}

void ParticlePainter::Hit(const ParticleSystem& e, Vector3 at, float p, uint32_t seed, int count, const Camera& cam,
                          DrawList& out) {
  // A star of sparks flying out of a bright core.
  const Camera::Projected c = cam.Project(at);
  // All sparks hang on this one projected point, so the whole effect is skipped when it lies
  // behind the near plane.
  if (!c.visible) return;
  const float ppu = c.scale;
  const float core = 0.6f * (1 - p) * ppu;
  Disc(out, c.point, core, core, Color{1, 1, 1, 0.9f * (1 - p)});
  for (int i = 0; i < count; ++i) {
    const float a = (float(i) / float(count) + 0.15f * Rand01(seed, i, 0)) * 2 * kPi;
    const Vector2 dir{std::cos(a), std::sin(a)};
    // The inner end of a spark moves from 0.15 to 0.85 units out while its length shrinks, so the
    // sparks seem to fly off and burn down.
    const float r0 = (0.15f + 0.7f * EaseOut(p)) * ppu;
    const float len = (0.45f * (1 - p) + 0.05f) * (0.7f + 0.6f * Rand01(seed, i, 1)) * ppu;
    out.Line(c.point + dir * r0, c.point + dir * (r0 + len), std::max(1.5f, 0.09f * ppu) * (1 - 0.5f * p),
             WithAlpha(e.color, 1 - p));
  }
}

void ParticlePainter::Win(const ParticleSystem& e, Vector3 at, float seconds, float p, uint32_t seed, int count,
                          const Camera& cam, ShapePainter& shapes, DrawList& out) {
  // Confetti shot up, tumbling and drifting down, fading at the end.
  const float fade = p > 0.75f ? 1 - (p - 0.75f) / 0.25f : 1;
  for (int i = 0; i < count; ++i) {
    const float x0 = (Rand01(seed, i, 0) - 0.5f) * 3, z0 = (Rand01(seed, i, 1) - 0.5f) * 2;
    const float vx = (Rand01(seed, i, 2) - 0.5f) * 3, vz = (Rand01(seed, i, 3) - 0.5f) * 1.5f;
    const float vy = 3 + 3 * Rand01(seed, i, 4);
    // Fast up, then floating down with drag.
    const float y = vy * seconds - 3.2f * seconds * seconds;
    // Relative to the effect's own height, so pieces come to rest at world height 0.05 wherever
    // the effect plays.
    const float floor = -at.y + 0.05f;
    const Vector3 where = at + Vector3{x0 + vx * seconds, std::max(y, floor), z0 + vz * seconds};
    const Camera::Projected c = cam.Project(where);
    if (!c.visible) continue;
    const float spin = (Rand01(seed, i, 5) - 0.5f) * 14;
    // Stays between 0.2 and 1, so a tumbling piece narrows but never vanishes edge-on.
    const float flip = std::fabs(std::cos(seconds * (4 + 6 * Rand01(seed, i, 6)))) * 0.8f + 0.2f;
    // Picks 0 to 4 index kConfetti and 5 means the effect's own colour; both numbers must follow
    // if that table changes length.
    const int pick = int(Hash(seed + uint32_t(i)) % 6);
    const Color color = pick == 5 ? e.color : kConfetti[pick];
    shapes.RotatedRect(out, c.point, Vector2{0.22f * flip, 0.12f} * c.scale, spin * seconds, WithAlpha(color, fade));
  }
}

}  // namespace sl::render
