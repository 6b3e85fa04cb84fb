// The seven-day sign-in calendar: one cell per day showing whether it can be
// claimed now, is claimed or is still ahead, and the seventh day's reward as
// a map while one is locked, coins otherwise. The rules live in the game
// model; after every claim the model raises OnDailySign and all cells refresh.
#pragma once

#include <string>
#include <vector>

#include "ui/UIBoxBase.h"

namespace sl {

class DayCell;
class GameObject;

class DailySignView : public UIBoxBase {
 public:
  static constexpr int kDayCount = 7;

  // The cells; the position is the day index.
  std::vector<DayCell*> DayCellArray;
  GameObject* Day7MapReward = nullptr;
  GameObject* Day7NormalReward = nullptr;

  ~DailySignView() override;

  // Adds the screen to its object built from assets/ui/DailySign.json: the
  // cells "Panel/Days/Day1".."Day7" (each with "Button", "Title",
  // "Title/TxDay", "TxNumber"), "Panel/Days/Day7/Day7MapReward",
  // "Panel/Days/Day7/Day7NormalReward", "Panel/Days/Day7/BtnDay7Sign" and
  // "Panel/BtnClose". False with the missing path in `error`.
  static bool Wire(GameObject& screen, std::string& error);

  // Shows the screen and every cell's state; subscribes the refresh once.
  void ShowBox() override;
  // The seventh day's own claim button: claims day index 6.
  void OnBtnDay7Sign_Click();
  void OnBtnClose_Click();

 private:
  void OnDailySign(int nDay);

  bool mInitailize = false;
};

}  // namespace sl
