#include "ui/MapRewardView.h"

#include "model/GameConst.h"
#include "model/Model.h"
#include "platform/Audio.h"
#include "platform/Button.h"
#include "platform/GameObject.h"
#include "platform/Image.h"
#include "platform/Text.h"

namespace sl {
namespace {

template <class T>
T* NeedWidget(GameObject& screen, const std::string& path, const char* kind, std::string& error) {
  GameObject* obj = screen.Find(path);
  T* widget = obj ? obj->GetComponent<T>() : nullptr;
  if (!obj)
    error = "map reward screen: no object " + screen.name() + "/" + path;
  else if (!widget)
    error = "map reward screen: " + screen.name() + "/" + path + " has no " + kind;
  return widget;
}

}  // namespace

bool MapRewardView::Wire(GameObject& screen, std::string& error) {
  Image* image = NeedWidget<Image>(screen, "Panel/MapImage", "image", error);
  Text* name = image ? NeedWidget<Text>(screen, "Panel/TxMapName", "text", error) : nullptr;
  Button* equip = name ? NeedWidget<Button>(screen, "Panel/BtnEquip", "button", error) : nullptr;
  Button* close = equip ? NeedWidget<Button>(screen, "Panel/BtnClose", "button", error) : nullptr;
  if (!close) return false;
  MapRewardView& view = screen.AddComponent<MapRewardView>();
  view.MapImage = image;
  view.TxMapName = name;
  equip->onClick.Add(&view, &MapRewardView::OnBtnEquipMap_Clicked);
  close->onClick.Add(&view, &MapRewardView::OnBtnClose_Clicked);
  return true;
}

void MapRewardView::ShowBox() {
  mRewardMapIndex = Model::Instance().Game().LastUnlockMapIndex();
  // -1: nothing was won. The stored index is read back from the preference
  // file, so one that names no map is treated the same way.
  if (mRewardMapIndex < 0 || mRewardMapIndex >= static_cast<int>(GameConst::MapNames.size())) return;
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
  Model::Instance().Game().SetMapIndex(mRewardMapIndex);
  HideBox();
}

}  // namespace sl
