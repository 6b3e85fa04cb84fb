// One map of the map screen: shows whether it is the selected map (the
// selection frame) and whether it is still locked (the lock icon). The map
// screen owns the cells and tells each which map it stands for.
#pragma once

#include "platform/Component.h"
#include "ui/ScreenLinks.h"

namespace sl {

class GameObject;
class Image;

class MapCell : public Component {
 public:
  ScreenLinks Links;  // set when the scene is wired
  // Selection frame, enabled while the cell is selected.
  Image* SelectImg = nullptr;
  // Lock icon object, active while the map is locked.
  GameObject* LockImg = nullptr;

  // Shows the cell's map as the player owns it: selected if in use, locked or not.
  void Initialize(int nMapIndex);
  void OnSelect();
  void OnDeselect();
  // Hides the lock icon.
  void OnUnlock();
};

}  // namespace sl
