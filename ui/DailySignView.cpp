#include "ui/DailySignView.h"

#include "core/GameEvent.h"
#include "model/Model.h"
#include "platform/Audio.h"
#include "platform/Button.h"
#include "platform/GameObject.h"
#include "ui/DayCell.h"

namespace sl {
namespace {

GameObject* Need(GameObject& screen, const std::string& path, std::string& error) {
  GameObject* obj = screen.Find(path);
  if (!obj) error = "daily sign-in screen: no object " + screen.name() + "/" + path;
  return obj;
}

Button* NeedButton(GameObject& screen, const std::string& path, std::string& error) {
  GameObject* obj = Need(screen, path, error);
  Button* button = obj ? obj->GetComponent<Button>() : nullptr;
  if (obj && !button) error = "daily sign-in screen: " + screen.name() + "/" + path + " has no button";
  return button;
}

}  // namespace

DailySignView::~DailySignView() {
  // The refresh stays subscribed for the screen's whole life; a torn-down
  // scene must not leave it behind in the hub.
  if (mInitailize) GameEvent::OnDailySign.Remove(this, &DailySignView::OnDailySign);
}

bool DailySignView::Wire(GameObject& screen, std::string& error) {
  std::vector<GameObject*> days;
  for (int i = 0; i < kDayCount; ++i) {
    const std::string path = "Panel/Days/Day" + std::to_string(i + 1);
    GameObject* day = Need(screen, path, error);
    if (!day) return false;
    const char* missing = nullptr;
    if (!DayCell::HasParts(*day, missing)) {
      error = "daily sign-in screen: " + screen.name() + "/" + path + " lacks " + missing;
      return false;
    }
    days.push_back(day);
  }
  GameObject* mapReward = Need(screen, "Panel/Days/Day7/Day7MapReward", error);
  GameObject* normalReward = mapReward ? Need(screen, "Panel/Days/Day7/Day7NormalReward", error) : nullptr;
  Button* day7 = normalReward ? NeedButton(screen, "Panel/Days/Day7/BtnDay7Sign", error) : nullptr;
  Button* close = day7 ? NeedButton(screen, "Panel/BtnClose", error) : nullptr;
  if (!close) return false;

  DailySignView& view = screen.AddComponent<DailySignView>();
  for (GameObject* day : days) view.DayCellArray.push_back(&day->AddComponent<DayCell>());
  view.Day7MapReward = mapReward;
  view.Day7NormalReward = normalReward;
  day7->onClick.Add(&view, &DailySignView::OnBtnDay7Sign_Click);
  close->onClick.Add(&view, &DailySignView::OnBtnClose_Click);
  return true;
}

void DailySignView::ShowBox() {
  UIBoxBase::ShowBox();
  for (size_t i = 0; i < DayCellArray.size(); ++i) DayCellArray[i]->Initialize(static_cast<int>(i));
  const bool allUnlocked = Model::Instance().Game().LockMapIndex() == -1;
  if (Day7MapReward) Day7MapReward->SetActive(!allUnlocked);
  if (Day7NormalReward) Day7NormalReward->SetActive(allUnlocked);
  if (!mInitailize) {
    GameEvent::OnDailySign.Add(this, &DailySignView::OnDailySign);
    mInitailize = true;
  }
}

void DailySignView::OnDailySign(int) {
  for (DayCell* cell : DayCellArray) cell->RefreshState();
}

void DailySignView::OnBtnDay7Sign_Click() {
  constexpr int kLastDay = kDayCount - 1;
  GameModel& game = Model::Instance().Game();
  if (game.GetSignState(kLastDay) != SignState::SignEnable) return;
  AudioPlayer::Play("Button");
  game.DailySign(kLastDay);
}

void DailySignView::OnBtnClose_Click() {
  AudioPlayer::Play("Button");
  HideBox();
}

}  // namespace sl
