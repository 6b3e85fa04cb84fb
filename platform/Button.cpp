/*
 * Turns a pointer click or a call from code into one onClick event. Both ways end in Press, which
 * records the button and the frame time before it runs the handlers. The record is one pair shared
 * by all buttons, so each press replaces the one before.
 */
#include "platform/Button.h"

#include "platform/GameObject.h"
#include "platform/HitArea.h"
#include "platform/Input.h"
#include "platform/RectTransform.h"
#include "platform/Scene.h"

namespace sl {

namespace {

// The object a press on `hit` goes to: the nearest one, itself or a parent,
// with an active down, up or click handler (as the input system routes it).
GameObject* PressTarget(GameObject* hit) {
  // Starts at the hit object itself, so a hit area on a plain child, such as a label, leads up to
  // the button, while a child with its own active handler keeps the press.
  for (GameObject* o = hit; o; o = o->parent())
    for (auto& c : o->components())
      if (c->isActiveAndEnabled() &&
          (dynamic_cast<IPointerDownHandler*>(c.get()) || dynamic_cast<IPointerUpHandler*>(c.get()) ||
           dynamic_cast<IPointerClickHandler*>(c.get())))
        return o;
  return nullptr;
}

// Weak, so the record does not keep a button alive; once it is gone LastPressed returns null but
// still gives the time.
WeakRef<Button> gLastPressed;
double gLastPressTime = 0;

}  // namespace

Button* Button::LastPressed(double& time) {
  time = gLastPressTime;
  return gLastPressed.get();
}

void Button::OnPointerClick(const PointerEventData& eventData) {
  if (eventData.button != 0 || !pressTaken()) return;
  Press();
}

void Button::Press() {
  if (!IsInteractable()) return;
  gLastPressed = WeakRef<Button>(this);
  gLastPressTime = Time::time();
  onClick.Invoke();
}

Button::ClickResult Button::SimulateClick() {
  if (!isActiveAndEnabled()) return ClickResult::Inactive;
  // Press makes this test too but returns nothing, so without it here a refused click would be
  // reported as Clicked.
  if (!IsInteractable()) return ClickResult::NotInteractable;
  const RectTransform* rt = gameObject().GetComponent<RectTransform>();
  if (!rt) return ClickResult::NotHit;
  HitArea* hit = Input::Raycast(rt->WorldCenter());
  if (!hit) return ClickResult::NotHit;
  // A hit with no handler on it or above it gives null, which also counts as Covered.
  if (PressTarget(&hit->gameObject()) != &gameObject()) return ClickResult::Covered;
  Press();
  return ClickResult::Clicked;
}

Button::ClickResult Button::ClickPath(std::string_view path) {
  Scene* scene = Scene::Current();
  GameObject* obj = scene ? scene->Find(path) : nullptr;
  if (!obj) return ClickResult::NotFound;
  Button* button = obj->GetComponent<Button>();
  if (!button) return ClickResult::NoButton;
  return button->SimulateClick();
}

const char* Button::Describe(ClickResult result) {
  switch (result) {
    case ClickResult::Clicked: return "clicked";
    case ClickResult::NotFound: return "no object at that path";
    case ClickResult::NoButton: return "the object has no button";
    case ClickResult::Inactive: return "the button is not active";
    case ClickResult::NotInteractable: return "the button is not interactable";
    case ClickResult::NotHit: return "nothing takes a tap at the button's centre";
    case ClickResult::Covered: return "covered by another object";
  }
  return "unknown";
}

}  // namespace sl
