/*
 * Runs the daily sign-in screen: one cell per day, plus a last day with its own claim button and
 * two alternative rewards. ShowBox sets up the cells from the model on each opening and subscribes
 * to the sign event the first time. From then on OnDailySign redraws the cells and the last day's
 * button when a day is signed. Wire must have run before, and Links.model must be set before the
 * screen is shown.
 */
#include "ui/DailySignView.h"

#include "core/GameEvent.h"
#include "model/Model.h"
#include "platform/Audio.h"
#include "platform/Button.h"
#include "platform/GameObject.h"
#include "platform/Image.h"
#include "ui/DayCell.h"
#include "ui/RewardAnimationView.h"
#include "ui/UIScene.h"

namespace sl {

DailySignView::~DailySignView() {
  // The refresh stays subscribed for the screen's whole life; a torn-down
  // scene must not leave it behind in the hub.
  if (mInitailize) GameEvent::OnDailySign.Remove(this, &DailySignView::OnDailySign);
}

// Looks up and checks the parts before adding a component, so a failed wiring leaves the screen's
// objects as they were.
bool DailySignView::Wire(GameObject& screen, std::string& error) {
  std::vector<GameObject*> days;
  for (int i = 0; i < kDayCount; ++i) {
    const std::string path = "Panel/Days/Day" + std::to_string(i + 1);
    GameObject* day = FindScreenObject(screen, path, error);
    if (!day) return false;
    const char* missing = nullptr;
    if (!DayCell::HasParts(*day, missing)) {
      error = day->path() + ": lacks " + missing;
      return false;
    }
    days.push_back(day);
  }
  const std::string day7 = "Panel/Days/Day7/";
  // A chain in which the first failed lookup makes the rest null without running them. `error`
  // then keeps the first failure, and testing `close` alone covers the whole chain.
  GameObject* mapReward = FindScreenObject(screen, day7 + "Day7MapReward", error);
  GameObject* normalReward = mapReward ? FindScreenObject(screen, day7 + "Day7NormalReward", error) : nullptr;
  Button* day7Sign = normalReward ? FindScreenWidget<Button>(screen, day7 + "BtnDay7Sign", error, "button") : nullptr;
  Image* day7SignImage = day7Sign ? FindScreenWidget<Image>(screen, day7 + "BtnDay7Sign", error, "image") : nullptr;
  Button* close = day7SignImage ? FindScreenWidget<Button>(screen, "Panel/BtnClose", error, "button") : nullptr;
  if (!close) return false;

  DailySignView& view = screen.AddComponent<DailySignView>();
  for (GameObject* day : days) view.DayCellArray.push_back(&day->AddComponent<DayCell>());
  view.Day7MapReward = mapReward;
  view.Day7NormalReward = normalReward;
  view.Day7SignImage = day7SignImage;
  day7Sign->onClick.Add(&view, &DailySignView::OnBtnDay7Sign_Click);
  close->onClick.Add(&view, &DailySignView::OnBtnClose_Click);
  return true;
}

void DailySignView::ShowBox() {
  UIBoxBase::ShowBox();
  for (size_t i = 0; i < DayCellArray.size(); ++i) DayCellArray[i]->Initialize(static_cast<int>(i));
  // An index of -1 means no map is left locked, so the normal reward stands in for the map reward.
  const bool allUnlocked = Links.model->Game().LockMapIndex() == -1;
  if (Day7MapReward) Day7MapReward->SetActive(!allUnlocked);
  if (Day7NormalReward) Day7NormalReward->SetActive(allUnlocked);
  RefreshDay7Sign();
  // Guards against a second subscription on the next opening, which would run the refresh twice
  // per sign.
  if (!mInitailize) {
    GameEvent::OnDailySign.Add(this, &DailySignView::OnDailySign);
    mInitailize = true;
  }
}

// Ignores which day was signed and refreshes the whole row.
void DailySignView::OnDailySign(int) {
  for (DayCell* cell : DayCellArray) cell->RefreshState();
  RefreshDay7Sign();
}

void DailySignView::RefreshDay7Sign() {
  const bool claimable = Links.model->Game().GetSignState(kDayCount - 1) == SignState::SignEnable;
  if (Day7SignImage) Day7SignImage->SetMaterial(claimable ? "" : kGrayMaterial);
}

void DailySignView::OnBtnDay7Sign_Click() {
  constexpr int kLastDay = kDayCount - 1;
  GameModel& game = Links.model->Game();
  // Asked before the state check, so the player can be told about the wait even when the day
  // cannot be claimed.
  if (DayCell::TellLastDayWait(*Links.model)) return;
  if (game.GetSignState(kLastDay) != SignState::SignEnable) return;
  AudioPlayer::Play("Button");
  // Picks the reward ShowBox left visible, and the map reward if the normal one is hidden or
  // absent.
  GameObject* reward = Day7NormalReward && Day7NormalReward->activeSelf() ? Day7NormalReward : Day7MapReward;
  GameObject* icon = reward ? reward->Find("Icon") : nullptr;
  // Set before signing, so the source is already in place if the reward is shown during the
  // DailySign call.
  if (icon && Links.reward) Links.reward->SetNextSource(*icon);
  game.DailySign(kLastDay);
}

void DailySignView::OnBtnClose_Click() {
  AudioPlayer::Play("Button");
  HideBox();
}

}  // namespace sl
