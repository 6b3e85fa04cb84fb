// A button that reports a press when released and, when held for
// LongPressTime seconds, a long press. Listeners of OnClick receive
// (pressed, long press): a tap reports (true, false) at release; a hold
// reports (true, true) when the time is reached and (true, false) again at
// release. Only the primary pointer button counts. Releasing before the time
// cancels the pending long press. A control that is not interactable
// reports nothing.
#pragma once

#include "platform/Event.h"
#include "platform/Routine.h"
#include "platform/Selectable.h"

namespace sl {

class PressButton : public Selectable {
 public:
  // Seconds a press must last to count as long; 0 or less turns long presses off.
  float LongPressTime = 0;

  Event<bool, bool>& OnClick() { return mOnClick; }

  void OnPointerDown(const PointerEventData& eventData) override;
  void OnPointerUp(const PointerEventData& eventData) override;

  // The long-press timer.
  Routine PressDown();
  void StopPressCoroutine();
  // Tells the listeners (bPress, whether it is a long press).
  void Press(bool bPress);

 protected:
  void OnDisable() override;

 private:
  Event<bool, bool> mOnClick;
  bool mIsPointDown = false;
  bool mIsLongPress = false;
  RoutineHandle mCoroutine;
};

}  // namespace sl
