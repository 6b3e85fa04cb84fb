// Paces the window's frame loop by its own clock. A renderer's vsync flag
// is not always kept (SDL's software framebuffer presents at once and says
// it waited), and a loop that spins draws frames nobody sees, so the loop
// sleeps until its next frame is due.
#pragma once

namespace sl::sdl {

class FramePacer {
 public:
  // `period`: seconds from one frame's start to the next; 0 or less never waits.
  explicit FramePacer(double period) : mPeriod(period) {}

  // Seconds to sleep at time `now` (seconds, end of a frame) before the next
  // frame begins. Deadlines follow on from each other, so a frame that ran a
  // little long is made up by a shorter wait; a loop that fell more than a
  // frame behind starts afresh rather than hurrying through frames.
  double Wait(double now);

  double period() const { return mPeriod; }
  // The frame rate for a display's refresh rate in Hz (0 or nonsense: 60).
  static double RateFor(int refreshHz);

 private:
  double mPeriod;
  double mNext = -1;
};

}  // namespace sl::sdl
