// The screens and the leaderboard as the rules below them reach them. The
// model and the battle call these handles instead of the screen manager and
// the services, which sit in higher layers; the app sets them once at
// start-up. While a handle is unset its calls do nothing.
#pragma once

#include "core/UIBoxType.h"

namespace sl {

class ScreenHandle {
 public:
  virtual ~ScreenHandle() = default;
  virtual void ShowBox(UIBoxType type) = 0;
  virtual bool IsUIActive(UIBoxType type) const = 0;
  // Whether the heads-up bar takes touches.
  virtual void SetHudClickedEnable(bool bEnable) = 0;
};

class LeaderboardHandle {
 public:
  virtual ~LeaderboardHandle() = default;
  virtual void AddScoreToLeadingBoard(int score) = 0;
};

class GameHandles {
 public:
  static void Set(ScreenHandle* screens, LeaderboardHandle* leaderboard) {
    sScreens = screens;
    sLeaderboard = leaderboard;
  }

  static void ShowBox(UIBoxType type) {
    if (sScreens) sScreens->ShowBox(type);
  }
  static bool IsUIActive(UIBoxType type) { return sScreens && sScreens->IsUIActive(type); }
  static void SetHudClickedEnable(bool bEnable) {
    if (sScreens) sScreens->SetHudClickedEnable(bEnable);
  }
  static void AddScoreToLeadingBoard(int score) {
    if (sLeaderboard) sLeaderboard->AddScoreToLeadingBoard(score);
  }

 private:
  static inline ScreenHandle* sScreens = nullptr;
  static inline LeaderboardHandle* sLeaderboard = nullptr;
};

}  // namespace sl
