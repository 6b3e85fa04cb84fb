// The translucent full-screen backdrop laid under the game screen's result
// panels and under the shop and map screens. A screen with nothing of its
// own: showing it dims and blocks what lies beneath.
#pragma once

#include <string>

#include "ui/UIBoxBase.h"

namespace sl {

class GameObject;

class UIDimView : public UIBoxBase {
 public:
  // Adds the screen component to the screen object built from its layout.
  static bool Wire(GameObject& screen, std::string& error);
};

}  // namespace sl
