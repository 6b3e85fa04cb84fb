// A push button: raises onClick when the player presses it and lifts the
// primary pointer over it while it is interactable.
//
//   button.onClick.Add(this, &HUDView::OnBtnShop_Clicked);
//
// A press that began elsewhere and is released over the button is no click,
// nor is one that began on it and is released elsewhere, nor one that
// began before the button had been shown for Selectable::kFreshSeconds.
//
// Scripts and tests that cannot aim a pointer click a button directly with
// SimulateClick(), or ClickPath("RootCanvas/SafeArea/Hud/BtnShop"). It takes
// the checks a real tap would meet at the centre of the button's rectangle:
// the button is active and enabled and interactable, and the topmost hit
// area at that point leads the press to the button's object (a pop-up or a
// mask over it blocks the click). Then onClick is raised at once, without
// frames passing and without pointer events to other objects.
#pragma once

#include <string_view>

#include "platform/Event.h"
#include "platform/PointerHandlers.h"
#include "platform/Selectable.h"

namespace sl {

class Button : public Selectable, public IPointerClickHandler {
 public:
  enum class ClickResult { Clicked, NotFound, NoButton, Inactive, NotInteractable, NotHit, Covered };

  Event<> onClick;

  void OnPointerClick(const PointerEventData& eventData) override;

  // A direct click through the checks of a real tap (see above).
  ClickResult SimulateClick();
  // Finds the object by its path in the current scene and clicks its button.
  static ClickResult ClickPath(std::string_view path);
  // A short English reason, "clicked", "covered by another object", ...
  static const char* Describe(ClickResult result);
  // The button pressed last, if it is still there, and the frame time it
  // was pressed at: feedback such as a toast can keep clear of it.
  static Button* LastPressed(double& time);

 private:
  void Press();
};

}  // namespace sl
