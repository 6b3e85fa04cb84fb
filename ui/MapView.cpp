/*
 * Keeps the selection on the map screen apart from the map in use. Clicking a cell moves only
 * mCurrentMapIndex and the selection frame; the use and unlock buttons act on the model, whose
 * events come back through OnUseMap and OnUnlockMap and redraw every cell. The listeners are
 * attached only while the screen is enabled, so ShowBox refreshes from the model first to catch
 * changes made in the meantime.
 */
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
#include "ui/UIScene.h"
#include "ui/UIManager.h"

namespace sl {

bool MapView::Wire(GameObject& screen, std::string& error) {
  // Everything is looked up before the screen is added, so a bad layout adds nothing.
  struct CellParts {
    Button* button;
    Image* select;
    GameObject* lock;
  };
  std::vector<CellParts> cells;
  for (int i = 0; i < GameModel::kMapCount; ++i) {
    const std::string cell = "Panel/Cells/Cell" + std::to_string(i);
    CellParts parts{FindScreenWidget<Button>(screen, cell, error, "button"), nullptr, nullptr};
    // The select and lock pointers are assigned inside the condition, which stops at the first
    // missing part.
    if (!parts.button || !(parts.select = FindScreenWidget<Image>(screen, cell + "/SelectImg", error, "image")) ||
        !(parts.lock = FindScreenObject(screen, cell + "/LockImg", error)))
      return false;
    cells.push_back(parts);
  }
  Button* use = FindScreenWidget<Button>(screen, "Panel/BtnUse", error, "button");
  Button* unlock = use ? FindScreenWidget<Button>(screen, "Panel/BtnUnlock", error, "button") : nullptr;
  Button* close = unlock ? FindScreenWidget<Button>(screen, "Panel/BtnClose", error, "button") : nullptr;
  if (!close) return false;

  MapView& view = screen.AddComponent<MapView>();
  for (int i = 0; i < GameModel::kMapCount; ++i) {
    const CellParts& parts = cells[static_cast<size_t>(i)];
    // The MapCell goes on the button's own object. Cells are appended in index order, which is
    // what makes the list position the map index for CellAt and UpdateMapState.
    MapCell& cell = parts.button->gameObject().AddComponent<MapCell>();
    cell.SelectImg = parts.select;
    cell.LockImg = parts.lock;
    view.MapCellList.push_back(&cell);
    // Each cell's button passes its own index.
    parts.button->onClick.Add(&cell, [&view, i] { view.OnBtnMap_Clicked(i); });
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
  Links.analytics->OnOpenMapShop();
}

MapCell* MapView::CellAt(int nIndex) const {
  if (nIndex < 0 || nIndex >= static_cast<int>(MapCellList.size())) return nullptr;
  return MapCellList[static_cast<size_t>(nIndex)];
}

void MapView::UpdateMapState() {
  for (size_t i = 0; i < MapCellList.size(); ++i) MapCellList[i]->Initialize(static_cast<int>(i));
  // A choice that was not put in use is dropped on each refresh, including the one after an
  // unlock: with map 0 still in use and map 3 just unlocked, map 0 is selected again.
  mCurrentMapIndex = Links.model->Game().MapIndex();
  ApplyButtonRule();
}

void MapView::ApplyButtonRule() {
  GameModel& game = Links.model->Game();
  // The map in use shows neither button. Of the others, a locked one shows unlock and an open one
  // shows use, so the two are not shown together.
  const bool inUse = mCurrentMapIndex == game.MapIndex();
  const bool locked = !inUse && game.IsMapLock(mCurrentMapIndex);
  if (UnlockBtn) UnlockBtn->SetActive(locked);
  if (UseBtn) UseBtn->SetActive(!inUse && !locked);
}

void MapView::OnBtnMap_Clicked(int nIndex) {
  AudioPlayer::Play("Button");
  // A second click on the selected cell ends here, with only the sound.
  if (nIndex == mCurrentMapIndex) return;
  if (MapCell* cell = CellAt(mCurrentMapIndex)) cell->OnDeselect();
  if (MapCell* cell = CellAt(nIndex)) cell->OnSelect();
  mCurrentMapIndex = nIndex;
  ApplyButtonRule();
}

void MapView::OnBtnMapUse_Clicked() {
  AudioPlayer::Play("Button");
  // Nothing is redrawn here; that happens in OnUseMap when the model raises its event.
  Links.model->Game().SetMapIndex(mCurrentMapIndex);
}

void MapView::OnBtnMapUnlock_Clicked() {
  AudioPlayer::Play("Button");
  // The message box keeps its action after this screen is gone; it must not reach a dead screen.
  WeakRef<MapView> self(this);
  Links.model->MessageBox().ShowMessageBox(kUnlockTitle, kUnlockQuestion, true, true, true, nullptr, [self] {
    if (MapView* view = self.get()) view->TryUnlockCurrentMap();
  });
}

void MapView::TryUnlockCurrentMap() {
  GameModel& game = Links.model->Game();
  // The balance is checked when the player confirms, not when the question opens. Exactly 200
  // trophies are enough and leave 0; 199 brings the toast, and neither the trophies nor the lock
  // change.
  if (game.PlayerTrophy() < kUnlockPrice) {
    Links.model->MessageBox().ShowToast(kTrophyNotEnough);
    return;
  }
  game.SetPlayerTrophy(game.PlayerTrophy() - kUnlockPrice);
  game.UnlockMap(mCurrentMapIndex);
}

void MapView::OnBtnClose_Clicked() {
  AudioPlayer::Play("Button");
  // Without a screen manager the click only sounds and this screen stays up.
  if (!Links.ui) return;
  Links.ui->CloseAll();
  Links.ui->ShowBox(UIBoxType::Main);
}

void MapView::OnUnlockMap(int) { UpdateMapState(); }
void MapView::OnUseMap(int) { UpdateMapState(); }

}  // namespace sl
