// Brings the game up: when the scene starts it creates and initialises every
// service, model and manager in one fixed order, ending with the daily
// sign-in offer. Afterwards it flushes the preference store (and a ghost
// record whose save failed) whenever the application is paused, resumed or quits.
// InstallGameHandles hands the screens and the leaderboard to the rules below
// them; every program that runs the game calls it once before anything else.
#pragma once

#include "platform/Component.h"

namespace sl {

void InstallGameHandles();

class GameEntry : public Component {
 public:
  // The start-up sequence; runs once, from Start.
  void Initialize();
  void OnApplicationPause(bool bPause);
  void OnApplicationQuit();

 protected:
  void Start() override { Initialize(); }
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Flush();
};

}  // namespace sl
