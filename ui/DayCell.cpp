/*
 * Paints one calendar cell from the sign state the game model reports, and passes a tap on to the
 * model as a claim. Initialize has to come first: it stores the day index and the widget pointers
 * that RefreshState, Update and the click handler work from. The cell keeps no claim state of its
 * own, and a tap does not repaint it; the new look appears when RefreshState is called again.
 */
#include "ui/DayCell.h"

#include <cmath>
#include <iterator>

#include "model/MessageBoxModel.h"
#include "model/Model.h"
#include "platform/Audio.h"
#include "platform/Button.h"
#include "platform/GameObject.h"
#include "platform/Image.h"
#include "platform/Scene.h"
#include "platform/Text.h"
#include "ui/RewardAnimationView.h"

namespace sl {
namespace {

// Turns 0..255 channels into an opaque colour of 0..1 floats: Rgb(52, 173, 252) gives about (0.20,
// 0.68, 0.99, 1).
constexpr Color Rgb(int r, int g, int b) { return Color(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f); }

struct Look {
  const char* icon;
  const char* title;
  Color titleColor;
  Color numberColor;
};

// Indexed by SignState: claimable now, not yet, claimed.
constexpr Look kLooks[] = {
    {"DailyFrame01_s_Blue1", "DailyFrame01_s_Blue2", Rgb(52, 173, 252), Rgb(255, 151, 97)},
    {"DailyFrame01_n_Gray1", "DailyFrame01_n_Gray2", Rgb(124, 138, 151), Rgb(79, 95, 144)},
    {"DailyFrame01_n_Gray1", "DailyFrame01_n_Gray2", Rgb(200, 200, 200), Rgb(200, 200, 200)},
};

}  // namespace

// The chain stops at the first part that fails, so `missing` names one part, or is null on
// success. Claim, Stamp and Icon are not checked, because the cell works without them.
bool DayCell::HasParts(const GameObject& cell, const char*& missing) {
  missing = nullptr;
  const GameObject* button = cell.Find(kButtonPath);
  const GameObject* title = cell.Find(kTitlePath);
  const GameObject* titleText = cell.Find(kTitleTextPath);
  const GameObject* number = cell.Find(kNumberPath);
  if (!cell.GetComponent<Image>())
    missing = "an image on the cell";
  else if (!button || !button->GetComponent<Button>())
    missing = "a button on Button";
  else if (!title || !title->GetComponent<Image>())
    missing = "an image on Title";
  else if (!titleText || !titleText->GetComponent<Text>())
    missing = "a text on Title/TxDay";
  else if (!number || !number->GetComponent<Text>())
    missing = "a text on TxNumber";
  return missing == nullptr;
}

void DayCell::Initialize(int nIndex) {
  // Keeps a repeated call from adding a second click handler; a different nIndex passed later is
  // ignored.
  if (!mInitialize) {
    mIndex = nIndex;
    GameObject& cell = gameObject();
    if (GameObject* button = cell.Find(kButtonPath))
      if (Button* b = button->GetComponent<Button>()) b->onClick.Add(this, &DayCell::OnBtnSign_Click);
    if (GameObject* title = cell.Find(kTitlePath)) mTitleBg = title->GetComponent<Image>();
    mIconBg = cell.GetComponent<Image>();
    if (GameObject* titleText = cell.Find(kTitleTextPath)) mTitleTx = titleText->GetComponent<Text>();
    if (GameObject* number = cell.Find(kNumberPath)) mNumberTx = number->GetComponent<Text>();
    mClaimObj = cell.Find(kClaimPath);
    mStampObj = cell.Find(kStampPath);
    mInitialize = true;
  }
  RefreshState();
}

void DayCell::RefreshState() {
  const int state = static_cast<int>(Links.model->Game().GetSignState(mIndex));
  // A state outside the table leaves the cell as it was instead of reading past kLooks.
  if (state < 0 || state >= static_cast<int>(std::size(kLooks))) return;
  const Look& look = kLooks[state];
  if (mIconBg) mIconBg->SetSprite("GUI", look.icon);
  if (mTitleBg) mTitleBg->SetSprite("GUI", look.title);
  if (mTitleTx) mTitleTx->SetColor(look.titleColor);
  if (mNumberTx) mNumberTx->SetColor(look.numberColor);
  if (mClaimObj) mClaimObj->SetActive(state == static_cast<int>(SignState::SignEnable));
  if (mStampObj) mStampObj->SetActive(state == static_cast<int>(SignState::SignFinish));
}

void DayCell::Update() {
  if (!mClaimObj || !mClaimObj->activeSelf()) return;
  constexpr double kPulsesPerSecond = 1.2;
  constexpr float kPulse = 0.06f;
  // Swings the scale between 0.94 and 1.06, 1.2 times a second; the first peak is at about 0.21 s.
  const float s = 1 + kPulse * static_cast<float>(std::sin(Time::time() * kPulsesPerSecond * 2 * kPi));
  mClaimObj->SetLocalScale({s, s, 1});
}

std::string DayCell::LastDayWaitTips(int nSignCount) {
  // With 4 days claimed this gives "2 more days until Day 7!", with 5 "1 more day", and from 6 on
  // the "tomorrow" text.
  const int more = kLastDay - nSignCount;
  if (more <= 0) return "Day 7 opens tomorrow!";
  return std::to_string(more) + (more == 1 ? " more day" : " more days") + " until Day 7!";
}

bool DayCell::TellLastDayWait(Model& model) {
  GameModel& game = model.Game();
  if (game.GetSignState(kLastDay) != SignState::SignDisable) return false;
  model.MessageBox().ShowToast(LastDayWaitTips(game.DailySignCount()));
  return true;
}

void DayCell::OnBtnSign_Click() {
  GameModel& game = Links.model->Game();
  // Must precede the state check below, which would drop a tap on a day still ahead without a
  // word.
  if (mIndex == kLastDay && TellLastDayWait(*Links.model)) return;
  if (game.GetSignState(mIndex) != SignState::SignEnable) return;
  AudioPlayer::Play("Button");
  // The reward's icons leave this cell's picture.
  GameObject* icon = gameObject().Find(kIconPath);
  // Set before DailySign, so the source is in place if the claim starts a reward animation. A cell
  // without an icon serves as the source itself.
  if (Links.reward) Links.reward->SetNextSource(icon ? *icon : gameObject());
  game.DailySign(mIndex);
}

}  // namespace sl
