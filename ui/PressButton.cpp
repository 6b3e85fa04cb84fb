#include "ui/PressButton.h"

namespace sl {

void PressButton::OnPointerDown(const PointerEventData& eventData) {
  Selectable::OnPointerDown(eventData);
  if (eventData.button != 0 || !IsPressed()) return;
  mIsPointDown = true;
  StopPressCoroutine();
  if (LongPressTime > 0) {
    mIsLongPress = false;
    mCoroutine = StartRoutine(PressDown());
  }
}

void PressButton::OnPointerUp(const PointerEventData& eventData) {
  Selectable::OnPointerUp(eventData);
  if (eventData.button != 0) return;
  // A release before the time is up is a tap, not a late long press.
  StopPressCoroutine();
  if (mIsPointDown && IsInteractable()) {
    mIsLongPress = false;
    Press(true);
  }
  mIsPointDown = false;
}

Routine PressButton::PressDown() {
  co_await WaitForSeconds(LongPressTime);
  mIsLongPress = true;
  Press(true);
}

void PressButton::StopPressCoroutine() {
  if (!mCoroutine) return;
  mCoroutine.Stop();
  mCoroutine = RoutineHandle();
}

void PressButton::Press(bool bPress) { mOnClick.Invoke(bPress, mIsLongPress); }

void PressButton::OnDisable() {
  Selectable::OnDisable();
  // Its routines stop with it; a press in progress is dropped.
  mIsPointDown = false;
  mCoroutine = RoutineHandle();
}

}  // namespace sl
