// Application lifecycle as the engine reports it: pause and resume, and
// quitting. Components listen here; a front end or the signal handler
// asks for a quit, and the main loop delivers it at a frame boundary.
#pragma once

#include "platform/Event.h"

namespace sl {

class Application {
 public:
  // Raised with true on pause and false on resume.
  static inline Event<bool> Paused;
  static inline Event<> Quitting;

  static void NotifyPause(bool paused) { Paused.Invoke(paused); }
  static void NotifyQuit() { Quitting.Invoke(); }

  // Asks the main loop to stop after the current frame (safe from a signal handler).
  static void RequestQuit();
  static bool quitRequested();
  static void ResetQuitRequestForTesting();
  // Turns SIGINT and SIGTERM into quit requests.
  static void InstallSignalHandlers();
};

}  // namespace sl
