// Brings the game up: when the scene starts it creates and initialises every
// service, model and manager in one fixed order, ending with the daily
// sign-in offer. Afterwards it flushes the preference store (and a ghost
// record whose save failed) whenever the application is paused, resumed or quits.
// Before all that, when the scene wakes, it hands the screens and the
// leaderboard to the model and the battle (InstallGameHandles).
#pragma once

#include "platform/Component.h"

namespace sl {

// Hands the screens and the leaderboard to the rules below them; they stay
// handed for the life of the process. Tests without a scene call it too.
void InstallGameHandles();

class GameEntry : public Component {
 public:
  // The start-up sequence; runs once, from Start.
  void Initialize();
  void OnApplicationPause(bool bPause);
  void OnApplicationQuit();

 protected:
  void Awake() override { InstallGameHandles(); }
  void Start() override { Initialize(); }
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Flush();
};

}  // namespace sl
