/*
 * Fills the reward panel from the model's last unlocked map index and lets the player use that map
 * or dismiss the panel. ShowBox stores the index before it shows anything, and the equip button
 * later passes the stored value to SetMapIndex, so the map put in use is the one that was
 * announced.
 */
#include "ui/MapRewardView.h"

#include "model/GameConst.h"
#include "model/Model.h"
#include "platform/Audio.h"
#include "platform/Button.h"
#include "platform/GameObject.h"
#include "platform/Image.h"
#include "platform/Text.h"
#include "ui/UIScene.h"

namespace sl {

bool MapRewardView::Wire(GameObject& screen, std::string& error) {
  // Each lookup runs only if the one before it succeeded, so testing the close button covers all
  // four, and nothing is added to the screen on failure.
  Image* image = FindScreenWidget<Image>(screen, "Panel/MapImage", error, "image");
  Text* name = image ? FindScreenWidget<Text>(screen, "Panel/TxMapName", error, "text") : nullptr;
  Button* equip = name ? FindScreenWidget<Button>(screen, "Panel/BtnEquip", error, "button") : nullptr;
  Button* close = equip ? FindScreenWidget<Button>(screen, "Panel/BtnClose", error, "button") : nullptr;
  if (!close) return false;
  MapRewardView& view = screen.AddComponent<MapRewardView>();
  view.MapImage = image;
  view.TxMapName = name;
  equip->onClick.Add(&view, &MapRewardView::OnBtnEquipMap_Clicked);
  close->onClick.Add(&view, &MapRewardView::OnBtnClose_Clicked);
  return true;
}

void MapRewardView::ShowBox() {
  mRewardMapIndex = Links.model->Game().LastUnlockMapIndex();
  // -1: nothing was won. The stored index is read back from the preference
  // file, so one that names no map is treated the same way.
  if (mRewardMapIndex < 0 || mRewardMapIndex >= static_cast<int>(GameConst::MapNames.size())) return;
  // Index 3, for example, shows the sprite "map3" with MapNames[3].
  if (MapImage) MapImage->SetSprite("GUI", "map" + std::to_string(mRewardMapIndex));
  if (TxMapName) TxMapName->SetText(GameConst::MapNames[static_cast<size_t>(mRewardMapIndex)]);
  UIBoxBase::ShowBox();
}

void MapRewardView::OnBtnClose_Clicked() {
  AudioPlayer::Play("Button");
  HideBox();
}

void MapRewardView::OnBtnEquipMap_Clicked() {
  AudioPlayer::Play("Button");
  Links.model->Game().SetMapIndex(mRewardMapIndex);
  HideBox();
}

}  // namespace sl
