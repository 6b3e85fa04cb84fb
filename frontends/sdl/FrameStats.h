// Frame timing for --stats: the time the game's update, the drawing and the
// presenting of the picture take each frame (not the wait for the next
// frame), averaged over each second and printed as one line.
#pragma once

#include <cstdio>
#include <string>

namespace sl::sdl {

class FrameStats {
 public:
  explicit FrameStats(std::FILE* out = stdout) : mOut(out) {}

  // Adds one frame at time `now` (seconds); prints and restarts once a second has passed.
  void Add(double now, double updateMs, double drawMs, double presentMs);
  // The last printed line (empty before the first).
  const std::string& lastLine() const { return mLast; }

 private:
  std::FILE* mOut;
  double mStart = -1;
  int mFrames = 0;
  double mUpdate = 0, mDraw = 0, mPresent = 0;
  std::string mLast;
};

}  // namespace sl::sdl
