// Switches a widget between its own look and a gray material (a locked or
// unavailable item). The gray look is applied only once IsGray is first set.
#pragma once

#include <string>

#include "platform/Component.h"

namespace sl {

class Graphic;

class GrayGraphic : public Component {
 public:
  // Material name of the gray look.
  std::string GrayMaterial;
  // The widget to gray; nothing happens without one.
  Graphic* ImgGraphic = nullptr;

  bool IsGray() const { return mIsGray; }
  void SetIsGray(bool value);
  // Gray material when gray, the widget's default material otherwise.
  void UpdateGray();

 private:
  bool mIsGray = true;
};

}  // namespace sl
