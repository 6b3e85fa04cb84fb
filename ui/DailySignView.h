// The seven-day sign-in calendar: one cell per day showing whether it can be
// claimed now, is claimed or is still ahead, and the seventh day's reward as
// a map while one is locked, coins otherwise. The rules live in the game
// model; after every claim the model raises OnDailySign and all cells refresh.
// The seventh day's claim button looks pressable only while that day can be
// claimed, and grey otherwise, like the cells.
#pragma once

#include <string>
#include <vector>

#include "ui/UIBoxBase.h"

namespace sl {

class DayCell;
class GameObject;
class Image;

class DailySignView : public UIBoxBase {
 public:
  static constexpr int kDayCount = 7;
  // The look of a control that cannot be used now.
  static constexpr const char* kGrayMaterial = "UI/Gray";

  // The cells; the position is the day index.
  std::vector<DayCell*> DayCellArray;
  GameObject* Day7MapReward = nullptr;
  GameObject* Day7NormalReward = nullptr;
  Image* Day7SignImage = nullptr;

  ~DailySignView() override;

  // Adds the screen to its object built from assets/ui/DailySign.json: the
  // cells "Panel/Days/Day1".."Day7" (each with "Button", "Title",
  // "Title/TxDay", "TxNumber"), "Panel/Days/Day7/Day7MapReward",
  // "Panel/Days/Day7/Day7NormalReward", "Panel/Days/Day7/BtnDay7Sign" and
  // "Panel/BtnClose". False with the missing path in `error`.
  static bool Wire(GameObject& screen, std::string& error);

  // Shows the screen and every cell's state; subscribes the refresh once.
  void ShowBox() override;
  // The seventh day's own claim button: claims day index 6, or says how long it has to wait.
  void OnBtnDay7Sign_Click();
  void OnBtnClose_Click();

 private:
  void OnDailySign(int nDay);
  void RefreshDay7Sign();

  bool mInitailize = false;
};

}  // namespace sl
