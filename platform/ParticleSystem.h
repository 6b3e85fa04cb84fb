// A burst effect in the world (deaths, hits, the win). Play() starts it;
// it counts down its duration and reports whether it is still alive, so
// its owner can return it to a pool. A front end draws the burst from
// `kind`, `color` and the elapsed time.
#pragma once

#include <string>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Scene.h"

namespace sl {

class ParticleSystem : public Component {
 public:
  std::string kind;      // look of the effect, e.g. "death", "hit", "win"
  Color color = Color::white();
  float duration = 1.0f;  // seconds
  int particleCount = 12;

  void Play() {
    mElapsed = 0;
    mPlaying = true;
    ++mPlayCount;
  }
  void Stop() { mPlaying = false; }
  bool isPlaying() const { return mPlaying; }
  float elapsed() const { return mElapsed; }
  int playCount() const { return mPlayCount; }

 protected:
  void Update() override {
    if (!mPlaying) return;
    mElapsed += Time::deltaTime();
    if (mElapsed >= duration) mPlaying = false;
  }

 private:
  float mElapsed = 0;
  bool mPlaying = false;
  int mPlayCount = 0;
};

}  // namespace sl
