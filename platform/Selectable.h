// Base of the UI controls a player presses. It follows the primary pointer
// over its object (pressed while a press that began on it is held, hovered
// while the pressed pointer is over it) and shows its state by tinting its
// target graphic: normal, highlighted, pressed or disabled. A control that is
// not interactable shows the disabled tint and reacts to nothing, but its
// graphic still takes touches (so nothing under it does).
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

 private:
  bool mInteractable = true;
  bool mPointerDown = false;
  bool mPointerInside = false;
  WeakRef<Graphic> mTargetGraphic;
  bool mHasTargetGraphic = false;
  ColorBlock mColors;
};

}  // namespace sl
