// A short notice that hides itself one second after it was shown; a new
// notice replaces the text and starts the second again. A notice that
// answers a tap (a refused exchange) shows just under the button tapped,
// or over it when there is no room below, never on it; others show at
// their place in the layout.
#pragma once

#include <string>

#include "platform/Math.h"
#include "platform/Routine.h"
#include "ui/UIBoxBase.h"

namespace sl {

class GameObject;
class RectTransform;
class Text;

class ToastView : public UIBoxBase {
 public:
  static constexpr float kShowSeconds = 1.0f;
  // A button pressed this long before the notice is the one it answers.
  static constexpr float kAnswerSeconds = 0.5f;
  // Canvas units between the notice and the button, and kept free at the
  // bottom (the ad banner) and the top (the heads-up bar) of the screen.
  static constexpr float kGap = 14;
  static constexpr float kBottomFree = 70;
  static constexpr float kTopFree = 110;

  Text* Tips = nullptr;
  RectTransform* Bg = nullptr;

  // Adds the screen to its object and finds its card ("Bg") and text ("Bg/Tips").
  static bool Wire(GameObject& screen, std::string& error);

  // Shows the model's text and (re)starts the hide timer.
  void ShowBox() override;
  // Hides the toast and stops its timer.
  void HideBox() override;

  bool TimerRunning() const { return mCoroutine.IsRunning(); }

 private:
  Routine ShowToast();
  // Puts the card clear of the button the notice answers.
  void Place();

  RoutineHandle mCoroutine;
  Vector2 mLayoutPosition;
};

}  // namespace sl
