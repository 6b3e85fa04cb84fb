// A text label in the world (tile numbers, soldier levels).
#pragma once

#include <string>

#include "platform/Component.h"
#include "platform/Math.h"

namespace sl {

class TextMesh : public Component {
 public:
  std::string text;
  Color color = Color::white();
  float fontSize = 0.5f;  // world units of a line's height
  int sortingOrder = 1;
};

}  // namespace sl
