// A short notice that hides itself one second after it was shown; a new
// notice replaces the text and starts the second again.
#pragma once

#include <string>

#include "platform/Routine.h"
#include "ui/UIBoxBase.h"

namespace sl {

class GameObject;
class Text;

class ToastView : public UIBoxBase {
 public:
  static constexpr float kShowSeconds = 1.0f;

  Text* Tips = nullptr;

  // Adds the screen to its object and finds its text ("Bg/Tips").
  static bool Wire(GameObject& screen, std::string& error);

  // Shows the model's text and (re)starts the hide timer.
  void ShowBox() override;
  // Hides the toast and stops its timer.
  void HideBox() override;

  bool TimerRunning() const { return mCoroutine.IsRunning(); }

 private:
  Routine ShowToast();

  RoutineHandle mCoroutine;
};

}  // namespace sl
