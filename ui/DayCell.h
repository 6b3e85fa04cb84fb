// One day of the sign-in calendar: looks claimable, ahead or claimed as the
// game model says, and claims its day when tapped while claimable. It finds
// its own widgets and wires its own button the first time it is set up. A
// cell with a "Claim" badge shows it, gently pulsing, exactly while the day
// can be claimed, so the one cell to tap says so; a "Stamp" marks a claimed
// day. The last day, tapped while still ahead, tells how long it has to wait.
#pragma once

#include <string>

#include "platform/Component.h"
#include "ui/ScreenLinks.h"

namespace sl {

class GameObject;
class Image;
class Text;

class DayCell : public Component {
 public:
  ScreenLinks Links;  // set when the scene is wired
  // Names of the children a cell is built from.
  static constexpr const char* kButtonPath = "Button";
  static constexpr const char* kTitlePath = "Title";
  static constexpr const char* kTitleTextPath = "Title/TxDay";
  static constexpr const char* kNumberPath = "TxNumber";
  static constexpr const char* kClaimPath = "Claim";
  static constexpr const char* kIconPath = "Icon";
  static constexpr const char* kStampPath = "Stamp";
  // Index of the week's last day, the one with the big reward.
  static constexpr int kLastDay = 6;

  // The first time only: takes the day index, finds its widgets and wires
  // its button. Every time: shows the day's state.
  void Initialize(int nIndex);
  // Applies the look of the day's current state.
  void RefreshState();
  // Claims the day if it can be claimed now; the last day still ahead says
  // how long it has to wait; otherwise nothing, not even a sound.
  void OnBtnSign_Click();
  // What the last day says while ahead, after nSignCount days of the week were claimed.
  static std::string LastDayWaitTips(int nSignCount);
  // Shows the last day's wait in a toast if that day is ahead; true if it did.
  static bool TellLastDayWait(Model& model);

  // Whether `cell` has the children Initialize looks for; names the first missing one.
  static bool HasParts(const GameObject& cell, const char*& missing);

  int Index() const { return mIndex; }
  Image* TitleBg() const { return mTitleBg; }
  Image* IconBg() const { return mIconBg; }
  Text* TitleTx() const { return mTitleTx; }
  Text* NumberTx() const { return mNumberTx; }
  GameObject* ClaimObj() const { return mClaimObj; }
  GameObject* StampObj() const { return mStampObj; }

 protected:
  void Update() override;

 private:
  Image* mTitleBg = nullptr;
  Image* mIconBg = nullptr;
  Text* mTitleTx = nullptr;
  Text* mNumberTx = nullptr;
  GameObject* mClaimObj = nullptr;
  GameObject* mStampObj = nullptr;
  int mIndex = 0;
  bool mInitialize = false;
};

}  // namespace sl
