// Base of the UI controls a player presses. It follows the primary pointer
// over its object (pressed while a press that began on it is held, hovered
// while the pressed pointer is over it) and shows its state by tinting its
// target graphic: normal, highlighted, pressed or disabled. A control that is
// not interactable shows the disabled tint and reacts to nothing, but its
// graphic still takes touches (so nothing under it does).
//
// A press counts only when it begins on the control at least kFreshSeconds
// after the control was shown or made interactable: a finger that was already on its way (a
// player still swiping the board when a result panel comes up under it)
// neither presses nor clicks what it could not have seen yet.
//
// Derived controls override the pointer handlers and call the base first.
#pragma once

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Math.h"
#include "platform/PointerHandlers.h"

namespace sl {

class Graphic;

class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler {
 public:
  enum class SelectionState { Normal, Highlighted, Pressed, Disabled };

  // Seconds after being shown during which presses are refused.
  static constexpr double kFreshSeconds = 0.2;

  // Tints of the four states.
  struct ColorBlock {
    Color normalColor = Color::white();
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  };

  bool interactable() const { return mInteractable; }
  void SetInteractable(bool value);
  // Interactable, active in the hierarchy and enabled.
  bool IsInteractable() const;

  // The graphic it tints: the one set, else the first graphic on its object.
  Graphic* targetGraphic() const;
  void SetTargetGraphic(Graphic* graphic);
  const ColorBlock& colors() const { return mColors; }
  void SetColors(const ColorBlock& colors);

  SelectionState currentSelectionState() const;
  // A primary-button press that began on it is held.
  bool IsPressed() const { return mPointerDown && IsInteractable(); }

  void OnPointerDown(const PointerEventData& eventData) override;
  void OnPointerUp(const PointerEventData& eventData) override;
  void OnPointerEnter(const PointerEventData& eventData) override;
  void OnPointerExit(const PointerEventData& eventData) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  // Applies the tint of the current state.
  void UpdateVisualState();
  // Whether the last press that began on it was taken (see kFreshSeconds);
  // a click is the end of a taken press only.
  bool pressTaken() const { return mPressTaken; }

 private:
  bool mInteractable = true;
  bool mPointerDown = false;
  bool mPointerInside = false;
  bool mPressTaken = false;
  double mShownAt = 0;
  WeakRef<Graphic> mTargetGraphic;
  bool mHasTargetGraphic = false;
  ColorBlock mColors;
};

}  // namespace sl
