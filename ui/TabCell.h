// A tab header with an on state (highlight image shown, label in the on
// colour) and an off state. Starts off; its look is applied only once IsOn
// is first set.
#pragma once

#include "platform/Component.h"
#include "platform/Math.h"

namespace sl {

class Image;
class Text;

class TabCell : public Component {
 public:
  // Shown only in the on state.
  Image* OnImage = nullptr;
  // The tab's label.
  Text* TxName = nullptr;
  Color OnColor = Color::white();
  Color NormalColor = Color::white();

  bool IsOn() const { return mIsOn; }
  void SetIsOn(bool value);
  // Applies the look of the current state.
  void SetOnState();

 private:
  bool mIsOn = false;
};

}  // namespace sl
