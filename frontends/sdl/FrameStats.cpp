/*
 * Sums frame times until a second has passed, then formats the averages, keeps and optionally
 * prints the line, and starts a new span.
 */
#include "frontends/sdl/FrameStats.h"

namespace sl::sdl {

void FrameStats::Add(double now, double updateMs, double drawMs, double presentMs) {
  if (mStart < 0) mStart = now;
  ++mFrames;
  mUpdate += updateMs;
  mDraw += drawMs;
  mPresent += presentMs;
  const double span = now - mStart;
  if (span < 1.0) return;
  char line[160];
  // The rate divides by the measured span, not by one second: 90 frames over 1.5 s give 60 fps.
  std::snprintf(line, sizeof line, "frame %.2f ms (update %.2f + draw %.2f + present %.2f), %.0f fps",
                (mUpdate + mDraw + mPresent) / mFrames, mUpdate / mFrames, mDraw / mFrames, mPresent / mFrames,
                mFrames / span);
  mLast = line;
  if (mOut) {
    std::fprintf(mOut, "%s\n", line);
    std::fflush(mOut);
  }
  mStart = now;
  mFrames = 0;
  mUpdate = mDraw = mPresent = 0;
}

}  // namespace sl::sdl
