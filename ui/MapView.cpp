#include "ui/MapView.h"

#include "core/GameEvent.h"
#include "model/GameModel.h"
#include "model/Model.h"
#include "platform/Audio.h"
#include "platform/Button.h"
#include "platform/GameObject.h"
#include "platform/Image.h"
#include "services/FirebaseManager.h"
#include "ui/MapCell.h"
#include "ui/UIManager.h"

namespace sl {
namespace {

GameObject* Need(GameObject& screen, const std::string& path, std::string& error) {
  GameObject* obj = screen.Find(path);
  if (!obj) error = "map screen: no object " + screen.name() + "/" + path;
  return obj;
}

Button* NeedButton(GameObject& screen, const std::string& path, std::string& error) {
  GameObject* obj = Need(screen, path, error);
  if (!obj) return nullptr;
  Button* button = obj->GetComponent<Button>();
  if (!button) error = "map screen: " + screen.name() + "/" + path + " has no button";
  return button;
}

}  // namespace

bool MapView::Wire(GameObject& screen, std::string& error) {
  // Everything is looked up before the screen is added, so a bad layout adds nothing.
  std::vector<GameObject*> cells;
  for (int i = 0; i < GameModel::kMapCount; ++i) {
    const std::string cell = "Panel/Cells/Cell" + std::to_string(i);
    if (!NeedButton(screen, cell, error) || !Need(screen, cell + "/LockImg", error)) return false;
    GameObject* select = Need(screen, cell + "/SelectImg", error);
    if (!select) return false;
    if (!select->GetComponent<Image>()) {
      error = "map screen: " + screen.name() + "/" + cell + "/SelectImg has no image";
      return false;
    }
    cells.push_back(screen.Find(cell));
  }
  Button* use = NeedButton(screen, "Panel/BtnUse", error);
  Button* unlock = use ? NeedButton(screen, "Panel/BtnUnlock", error) : nullptr;
  Button* close = unlock ? NeedButton(screen, "Panel/BtnClose", error) : nullptr;
  if (!close) return false;

  MapView& view = screen.AddComponent<MapView>();
  for (int i = 0; i < GameModel::kMapCount; ++i) {
    GameObject& obj = *cells[static_cast<size_t>(i)];
    MapCell& cell = obj.AddComponent<MapCell>();
    cell.SelectImg = obj.Find("SelectImg")->GetComponent<Image>();
    cell.LockImg = obj.Find("LockImg");
    view.MapCellList.push_back(&cell);
    // Each cell's button passes its own index.
    obj.GetComponent<Button>()->onClick.Add(&cell, [&view, i] { view.OnBtnMap_Clicked(i); });
  }
  view.UseBtn = &use->gameObject();
  view.UnlockBtn = &unlock->gameObject();
  use->onClick.Add(&view, &MapView::OnBtnMapUse_Clicked);
  unlock->onClick.Add(&view, &MapView::OnBtnMapUnlock_Clicked);
  close->onClick.Add(&view, &MapView::OnBtnClose_Clicked);
  return true;
}

void MapView::OnEnable() {
  GameEvent::UnlockMap.Add(this, &MapView::OnUnlockMap);
  GameEvent::UseMap.Add(this, &MapView::OnUseMap);
}

void MapView::OnDisable() {
  GameEvent::UnlockMap.Remove(this, &MapView::OnUnlockMap);
  GameEvent::UseMap.Remove(this, &MapView::OnUseMap);
}

void MapView::ShowBox() {
  UpdateMapState();
  UIBoxBase::ShowBox();
  FirebaseManager::Instance().OnOpenMapShop();
}

MapCell* MapView::CellAt(int nIndex) const {
  if (nIndex < 0 || nIndex >= static_cast<int>(MapCellList.size())) return nullptr;
  return MapCellList[static_cast<size_t>(nIndex)];
}

void MapView::UpdateMapState() {
  for (size_t i = 0; i < MapCellList.size(); ++i) MapCellList[i]->Initialize(static_cast<int>(i));
  mCurrentMapIndex = Model::Instance().Game().MapIndex();
  ApplyButtonRule();
}

void MapView::ApplyButtonRule() {
  GameModel& game = Model::Instance().Game();
  const bool inUse = mCurrentMapIndex == game.MapIndex();
  const bool locked = !inUse && game.IsMapLock(mCurrentMapIndex);
  if (UnlockBtn) UnlockBtn->SetActive(locked);
  if (UseBtn) UseBtn->SetActive(!inUse && !locked);
}

void MapView::OnBtnMap_Clicked(int nIndex) {
  AudioPlayer::Play("Button");
  if (nIndex == mCurrentMapIndex) return;
  if (MapCell* cell = CellAt(mCurrentMapIndex)) cell->OnDeselect();
  if (MapCell* cell = CellAt(nIndex)) cell->OnSelect();
  mCurrentMapIndex = nIndex;
  ApplyButtonRule();
}

void MapView::OnBtnMapUse_Clicked() {
  AudioPlayer::Play("Button");
  Model::Instance().Game().SetMapIndex(mCurrentMapIndex);
}

void MapView::OnBtnMapUnlock_Clicked() {
  AudioPlayer::Play("Button");
  // The message box keeps its action after this screen is gone; it must not reach a dead screen.
  WeakRef<MapView> self(this);
  Model::Instance().MessageBox().ShowMessageBox(kUnlockTitle, kUnlockQuestion, true, true, true, nullptr, [self] {
    if (MapView* view = self.get()) view->TryUnlockCurrentMap();
  });
}

void MapView::TryUnlockCurrentMap() {
  GameModel& game = Model::Instance().Game();
  if (game.PlayerTrophy() < kUnlockPrice) {
    Model::Instance().MessageBox().ShowToast(kTrophyNotEnough);
    return;
  }
  game.SetPlayerTrophy(game.PlayerTrophy() - kUnlockPrice);
  game.UnlockMap(mCurrentMapIndex);
}

void MapView::OnBtnClose_Clicked() {
  AudioPlayer::Play("Button");
  if (!UIManager::instance) return;
  UIManager::instance->CloseAll();
  UIManager::instance->ShowBox(UIBoxType::Main);
}

void MapView::OnUnlockMap(int) { UpdateMapState(); }
void MapView::OnUseMap(int) { UpdateMapState(); }

}  // namespace sl
