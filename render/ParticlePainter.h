// Draws one playing burst effect from its kind, colour, particle count and
// elapsed time: a puff of blobs flying out where a soldier died ("death"),
// sparks where one was hit ("hit"), confetti over the field when a game is
// won ("win"). The look of every particle comes from a hash of its index
// and the effect's play, so a frame draws the same picture every time and the
// game's random numbers are never touched.
#pragma once

#include "platform/Math.h"
#include "render/Camera.h"
#include "render/DrawList.h"
#include "render/ShapePainter.h"

namespace sl {
class ParticleSystem;
}

namespace sl::render {

class ParticlePainter {
 public:
  // Most particles drawn for one effect, whatever its count says.
  static constexpr int kMaxParticles = 64;
  // The confetti's colours beside the effect's own.
  static constexpr Color kConfetti[] = {{1.0f, 0.37f, 0.34f, 1}, {0.30f, 0.85f, 0.39f, 1}, {0.35f, 0.78f, 0.98f, 1},
                                        {1.0f, 0.82f, 0.25f, 1}, {0.69f, 0.32f, 0.87f, 1}};

  void Paint(const ParticleSystem& effect, Vector3 position, const Camera& camera, ShapePainter& shapes,
             DrawList& out);

 private:
  void Death(const ParticleSystem& e, Vector3 at, float p, uint32_t seed, int count, const Camera& cam,
             DrawList& out);
  void Hit(const ParticleSystem& e, Vector3 at, float p, uint32_t seed, int count, const Camera& cam, DrawList& out);
  void Win(const ParticleSystem& e, Vector3 at, float seconds, float p, uint32_t seed, int count, const Camera& cam,
           ShapePainter& shapes, DrawList& out);
};

}  // namespace sl::render
