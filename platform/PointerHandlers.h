// The pointer events a component can receive on its object, and what each
// handler is told. A component implements the interfaces it needs; the
// events reach it through a HitArea on its object or on a child object
// (see platform/HitArea.h for which object receives what).
#pragma once

#include "platform/Math.h"

namespace sl {

class GameObject;

struct PointerEventData {
  // 0 the primary button (first touch, left mouse button), 1 the secondary, 2 the middle one.
  int button = 0;
  // Screen position in pixels, origin at the bottom-left corner.
  Vector2 position;
  // Where the press of `button` began.
  Vector2 pressPosition;
  // The object that received the press, and the object under the pointer.
  GameObject* pointerPress = nullptr;
  GameObject* pointerEnter = nullptr;
};

// The press began on this object.
class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(const PointerEventData& eventData) = 0;
};

// The press that began on this object ended, wherever the pointer is.
class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(const PointerEventData& eventData) = 0;
};

// The press that began on this object ended over it.
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(const PointerEventData& eventData) = 0;
};

// The pressed pointer came onto this object (also at the press itself).
class IPointerEnterHandler {
 public:
  virtual ~IPointerEnterHandler() = default;
  virtual void OnPointerEnter(const PointerEventData& eventData) = 0;
};

// The pressed pointer left this object, or was lifted over it.
class IPointerExitHandler {
 public:
  virtual ~IPointerExitHandler() = default;
  virtual void OnPointerExit(const PointerEventData& eventData) = 0;
};

}  // namespace sl
