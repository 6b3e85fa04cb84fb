#include "ui/SettingView.h"

#include "core/PlayerPrefManager.h"
#include "linkboard/BoardChoice.h"
#include "platform/Audio.h"
#include "platform/GameObject.h"
#include "platform/Image.h"
#include "platform/Text.h"
#include "ui/UIScene.h"

namespace sl {

namespace {
constexpr const char* kAtlas = "GUI";
constexpr const char* kSoundButton = "Panel/SoundRow/BtnSound";
constexpr const char* kSwipeButton = "Panel/BoardRow/BtnSwipe";
constexpr const char* kLinkButton = "Panel/BoardRow/BtnLink";
}  // namespace

bool SettingView::Wire(GameObject& screen, std::string& error) {
  SettingView& view = screen.AddComponent<SettingView>();
  view.SoundImage = FindScreenWidget<Image>(screen, kSoundButton, error, "image");
  if (!view.SoundImage) return false;
  view.SoundText = FindScreenWidget<Text>(screen, std::string(kSoundButton) + "/Label", error, "text");
  if (!view.SoundText) return false;
  view.SwipeImage = FindScreenWidget<Image>(screen, kSwipeButton, error, "image");
  if (!view.SwipeImage) return false;
  view.LinkImage = FindScreenWidget<Image>(screen, kLinkButton, error, "image");
  if (!view.LinkImage) return false;
  if (!BindScreenButton(screen, "Panel/BtnClose", view, &SettingView::OnBtnClose_Clicked, error) ||
      !BindScreenButton(screen, kSoundButton, view, &SettingView::OnBtnSound_Clicked, error) ||
      !BindScreenButton(screen, kSwipeButton, view, &SettingView::OnBtnSwipe_Clicked, error) ||
      !BindScreenButton(screen, kLinkButton, view, &SettingView::OnBtnLink_Clicked, error))
    return false;
  // The screen starts hidden; the switch must hold from the first sound on.
  ApplySound();
  return true;
}

bool SettingView::SoundEnable() { return PlayerPrefManager::Instance().GetBool(SoundEnableKey, true); }

void SettingView::SetSoundEnable(bool bEnable) {
  PlayerPrefManager::Instance().SaveBool(SoundEnableKey, bEnable);
  PlayerPrefManager::Instance().Save();
  AudioPlayer::SetMute(!bEnable);
}

void SettingView::ApplySound() { AudioPlayer::SetMute(!SoundEnable()); }

void SettingView::OnEnable() {
  RefreshSound();
  RefreshBoard();
}

void SettingView::OnBtnClose_Clicked() { HideBox(); }

void SettingView::OnBtnSound_Clicked() {
  SetSoundEnable(!SoundEnable());
  RefreshSound();
  // Heard only when the sound was just switched on.
  AudioPlayer::Play("Button");
}

void SettingView::OnBtnSwipe_Clicked() { ChooseBoard(false); }

void SettingView::OnBtnLink_Clicked() { ChooseBoard(true); }

void SettingView::ChooseBoard(bool bLink) {
  BoardChoice::SetLink(bLink);
  RefreshBoard();
  AudioPlayer::Play("Button");
}

void SettingView::RefreshBoard() {
  const bool link = BoardChoice::IsLink();
  SwipeImage->SetSprite(kAtlas, link ? kSoundOffSprite : kSoundOnSprite);
  LinkImage->SetSprite(kAtlas, link ? kSoundOnSprite : kSoundOffSprite);
}

void SettingView::RefreshSound() {
  const bool on = SoundEnable();
  SoundImage->SetSprite(kAtlas, on ? kSoundOnSprite : kSoundOffSprite);
  SoundText->SetText(on ? "ON" : "OFF");
}

}  // namespace sl
