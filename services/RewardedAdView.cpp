/*
 * Runs the countdown of a rewarded video as a routine and reports its outcome through callbacks.
 * Wire must succeed once before Play, since the routine uses the widgets it stores. Each Play
 * resets the reward flag and restarts the count, so one screen serves many videos.
 */
#include "services/RewardedAdView.h"

#include "platform/Button.h"
#include "platform/GameObject.h"
#include "platform/Text.h"
#include "services/OverlayScreen.h"

namespace sl {
namespace {

template <class T>
T* FindWidget(GameObject& screen, const char* path, std::string& error) {
  GameObject* obj = screen.Find(path);
  T* widget = obj ? obj->GetComponent<T>() : nullptr;
  if (!widget) error = screen.name() + "/" + path + (obj ? ": wrong kind of widget" : ": missing");
  return widget;
}

}  // namespace

bool RewardedAdView::Wire(GameObject& screen, std::string& error) {
  Text* countDown = FindWidget<Text>(screen, "Frame/CountDownText", error);
  // Each lookup runs only if the one before succeeded, so `error` keeps the first failure and no
  // view is added to an incomplete screen.
  Text* hint = countDown ? FindWidget<Text>(screen, "Frame/HintText", error) : nullptr;
  Button* video = hint ? FindWidget<Button>(screen, "Frame", error) : nullptr;
  Button* close = video ? FindWidget<Button>(screen, "BtnClose", error) : nullptr;
  if (!close) return false;
  auto& view = screen.AddComponent<RewardedAdView>();
  view.CountDownText = countDown;
  view.mDigitFontSize = countDown->fontSize();
  view.HintText = hint;
  view.VideoBtn = video;
  view.CloseBtn = close;
  close->onClick.Add(&view, &RewardedAdView::OnBtnClose_Clicked);
  video->onClick.Add(&view, &RewardedAdView::OnBtnVideo_Clicked);
  return true;
}

void RewardedAdView::Play() {
  mRewarded = false;
  // A countdown left from an earlier Play would otherwise run beside the new one and could grant a
  // second reward.
  StopRoutine(mCountDown);
  OverlayScreen::Show(gameObject());
  mCountDown = StartRoutine(CountDown());
}

Routine RewardedAdView::CountDown() {
  HintText->SetText(kWatchHint);
  CountDownText->SetFontSize(mDigitFontSize);
  // Shows 5, 4, 3, 2, 1 for a second each, so the reward comes after five seconds.
  for (int left = kRewardSeconds; left > 0; --left) {
    CountDownText->SetText(std::to_string(left));
    co_await WaitForSeconds(1);
  }
  CountDownText->SetText(kRewardedText);
  CountDownText->SetFontSize(kRewardedFontSize);
  HintText->SetText(kRewardedHint);
  // Set before the callback, so a listener already sees Rewarded() as true.
  mRewarded = true;
  if (OnRewardMoment) OnRewardMoment();
}

void RewardedAdView::OnBtnClose_Clicked() {
  // Hiding stops the countdown, so a close just before the moment pays nothing.
  gameObject().SetActive(false);
  if (OnClosed) OnClosed();
}

void RewardedAdView::OnBtnVideo_Clicked() {
  if (OnClicked) OnClicked();
}

}  // namespace sl
