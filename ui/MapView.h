// The map screen: lists the battle maps, lets the player pick one, use an
// unlocked one, or unlock a locked one for trophies after a confirmation.
// Which maps are locked and which one is in use belong to the game model;
// the screen follows its UseMap and UnlockMap events while it is shown.
#pragma once

#include <string>
#include <vector>

#include "ui/UIBoxBase.h"

namespace sl {

class GameObject;
class MapCell;

class MapView : public UIBoxBase {
 public:
  // Trophies a map costs.
  static constexpr int kUnlockPrice = 200;
  static constexpr const char* kUnlockTitle = "UNLOCK MAP";
  static constexpr const char* kUnlockQuestion = "Sure to use <color=#FD9744>200 trophy</color> to unlock map?";
  static constexpr const char* kTrophyNotEnough = "Trophy not enough!";

  // The cells; the position in the list is the map index.
  std::vector<MapCell*> MapCellList;
  GameObject* UseBtn = nullptr;
  GameObject* UnlockBtn = nullptr;

  // Adds the screen to its object built from assets/ui/Map.json: the cells
  // "Panel/Cells/Cell0".."Cell7" (each with "SelectImg" and "LockImg"), the
  // buttons "Panel/BtnUse", "Panel/BtnUnlock" and "Panel/BtnClose". False
  // with the missing path in `error`.
  static bool Wire(GameObject& screen, std::string& error);

  // Refreshes the cells and the selection, shows the screen, reports the visit.
  void ShowBox() override;
  // Every cell as the model has it; the selection goes back to the map in use.
  void UpdateMapState();

  void OnBtnMap_Clicked(int nIndex);
  void OnBtnMapUse_Clicked();
  // Asks for confirmation; the confirm action pays and unlocks.
  void OnBtnMapUnlock_Clicked();
  // Back to the main menu.
  void OnBtnClose_Clicked();
  void OnUnlockMap(int nMapIndex);
  void OnUseMap(int nMapIndex);

  // The map selected on the screen (not necessarily the one in use).
  int CurrentMapIndex() const { return mCurrentMapIndex; }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  MapCell* CellAt(int nIndex) const;
  // Shows the use or the unlock button as the selection calls for.
  void ApplyButtonRule();
  void TryUnlockCurrentMap();

  int mCurrentMapIndex = 0;
};

}  // namespace sl
