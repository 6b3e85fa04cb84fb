// Announces a map the player has just won (from a rewarded video or the
// seventh sign-in day) with its picture and name, and offers to use it.
#pragma once

#include <string>

#include "ui/UIBoxBase.h"

namespace sl {

class GameObject;
class Image;
class Text;

class MapRewardView : public UIBoxBase {
 public:
  Image* MapImage = nullptr;
  Text* TxMapName = nullptr;

  // Adds the screen to its object built from assets/ui/MapReward.json:
  // "Panel/MapImage", "Panel/TxMapName", "Panel/BtnEquip", "Panel/BtnClose".
  static bool Wire(GameObject& screen, std::string& error);

  // Shows the last unlocked map; stays hidden when there is none.
  void ShowBox() override;
  void OnBtnClose_Clicked();
  // Uses the announced map, then hides.
  void OnBtnEquipMap_Clicked();

  int RewardMapIndex() const { return mRewardMapIndex; }

 private:
  int mRewardMapIndex = -1;
};

}  // namespace sl
