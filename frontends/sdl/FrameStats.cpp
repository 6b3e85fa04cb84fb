#include "frontends/sdl/FrameStats.h"

namespace sl::sdl {

void FrameStats::Add(double now, double updateMs, double drawMs) {
  if (mStart < 0) mStart = now;
  ++mFrames;
  mUpdate += updateMs;
  mDraw += drawMs;
  const double span = now - mStart;
  if (span < 1.0) return;
  char line[160];
  std::snprintf(line, sizeof line, "frame %.2f ms (update %.2f + draw %.2f), %.0f fps", (mUpdate + mDraw) / mFrames,
                mUpdate / mFrames, mDraw / mFrames, mFrames / span);
  mLast = line;
  if (mOut) {
    std::fprintf(mOut, "%s\n", line);
    std::fflush(mOut);
  }
  mStart = now;
  mFrames = 0;
  mUpdate = mDraw = 0;
}

}  // namespace sl::sdl
