/*
 * Folds the interactable flag, two pointer flags and the component's enabled state into one
 * selection state, whose tint goes to the target graphic. Pointer handlers, enabling, disabling
 * and the setters change a flag or colour and then call UpdateVisualState, which works the state
 * out afresh. mShownAt runs beside this and decides in OnPointerDown whether a press counts.
 */
#include "platform/Selectable.h"

#include "platform/GameObject.h"
#include "platform/Graphic.h"
#include "platform/Scene.h"

namespace sl {

void Selectable::SetInteractable(bool value) {
  // Becoming pressable is being shown as far as a finger is concerned.
  if (value && !mInteractable) mShownAt = Time::time();
  mInteractable = value;
  UpdateVisualState();
}

bool Selectable::IsInteractable() const { return mInteractable && isActiveAndEnabled(); }

Graphic* Selectable::targetGraphic() const {
  return mHasTargetGraphic ? mTargetGraphic.get() : gameObject().GetComponent<Graphic>();
}

// Passing null turns tinting off: mHasTargetGraphic becomes true, so the object's own graphic is
// no longer used as a fallback.
void Selectable::SetTargetGraphic(Graphic* graphic) {
  if (Graphic* old = targetGraphic(); old && old != graphic) old->SetTint(Color::white());
  mTargetGraphic = graphic;
  mHasTargetGraphic = true;
  UpdateVisualState();
}

void Selectable::SetColors(const ColorBlock& colors) {
  mColors = colors;
  UpdateVisualState();
}

// The order of the checks is the priority. A held press stays Pressed after the pointer leaves,
// since OnPointerExit clears only mPointerInside.
Selectable::SelectionState Selectable::currentSelectionState() const {
  if (!IsInteractable()) return SelectionState::Disabled;
  if (mPointerDown) return SelectionState::Pressed;
  if (mPointerInside) return SelectionState::Highlighted;
  return SelectionState::Normal;
}

void Selectable::UpdateVisualState() {
  Graphic* graphic = targetGraphic();
  if (!graphic) return;
  switch (currentSelectionState()) {
    case SelectionState::Normal: graphic->SetTint(mColors.normalColor); break;
    case SelectionState::Highlighted: graphic->SetTint(mColors.highlightedColor); break;
    case SelectionState::Pressed: graphic->SetTint(mColors.pressedColor); break;
    case SelectionState::Disabled: graphic->SetTint(mColors.disabledColor); break;
  }
}

void Selectable::OnPointerDown(const PointerEventData& eventData) {
  if (eventData.button != 0) return;
  // With mShownAt at 10.0, a press at 10.1 is refused and one at 10.3 is taken. OnPointerUp leaves
  // this flag alone, so it still answers for the press after its release.
  mPressTaken = IsInteractable() && Time::time() - mShownAt >= kFreshSeconds;
  if (!mPressTaken) return;
  mPointerDown = true;
  UpdateVisualState();
}

void Selectable::OnPointerUp(const PointerEventData& eventData) {
  if (eventData.button != 0) return;
  mPointerDown = false;
  UpdateVisualState();
}

void Selectable::OnPointerEnter(const PointerEventData&) {
  mPointerInside = true;
  UpdateVisualState();
}

void Selectable::OnPointerExit(const PointerEventData&) {
  mPointerInside = false;
  UpdateVisualState();
}

void Selectable::OnEnable() {
  mShownAt = Time::time();
  mPressTaken = false;
  UpdateVisualState();
}

void Selectable::OnDisable() {
  // A press in progress is forgotten; the release goes to nobody.
  mPointerDown = false;
  mPointerInside = false;
  mPressTaken = false;
  UpdateVisualState();
}

}  // namespace sl
