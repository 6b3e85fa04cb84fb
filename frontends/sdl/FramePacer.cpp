#include "frontends/sdl/FramePacer.h"

#include <algorithm>

namespace sl::sdl {

double FramePacer::Wait(double now) {
  if (!(mPeriod > 0)) return 0;
  if (mNext < 0) mNext = now;  // the frame that just ended sets the pace
  mNext += mPeriod;
  if (now - mNext > mPeriod) mNext = now;
  return std::max(0.0, mNext - now);
}

double FramePacer::RateFor(int refreshHz) { return refreshHz >= 30 && refreshHz <= 360 ? refreshHz : 60; }

}  // namespace sl::sdl
