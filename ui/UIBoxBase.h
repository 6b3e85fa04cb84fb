// Base of every screen: a screen is visible exactly when its object is
// active, so its enable and disable hooks follow showing and hiding.
#pragma once

#include "platform/Component.h"
#include "ui/ScreenLinks.h"

namespace sl {

class UIBoxBase : public Component {
 public:
  virtual void Init() {}
  virtual void ShowBox();
  virtual void HideBox();
  void ShowBoxEnd() {}
  // Called once its links are in, before the scene starts.
  virtual void Linked() {}

  ScreenLinks Links;  // set when the scene is wired
};

}  // namespace sl
