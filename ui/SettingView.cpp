#include "ui/SettingView.h"

#include "core/PlayerPrefManager.h"
#include "platform/Audio.h"
#include "platform/GameObject.h"
#include "platform/Image.h"
#include "platform/Text.h"
#include "ui/UIScene.h"

namespace sl {

namespace {
constexpr const char* kAtlas = "GUI";
constexpr const char* kSoundButton = "Panel/SoundRow/BtnSound";
}  // namespace

bool SettingView::Wire(GameObject& screen, std::string& error) {
  SettingView& view = screen.AddComponent<SettingView>();
  view.SoundImage = FindScreenWidget<Image>(screen, kSoundButton, error, "image");
  if (!view.SoundImage) return false;
  view.SoundText = FindScreenWidget<Text>(screen, std::string(kSoundButton) + "/Label", error, "text");
  if (!view.SoundText) return false;
  if (!BindScreenButton(screen, "Panel/BtnClose", view, &SettingView::OnBtnClose_Clicked, error) ||
      !BindScreenButton(screen, kSoundButton, view, &SettingView::OnBtnSound_Clicked, error))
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

void SettingView::OnEnable() { RefreshSound(); }

void SettingView::OnBtnClose_Clicked() { HideBox(); }

void SettingView::OnBtnSound_Clicked() {
  SetSoundEnable(!SoundEnable());
  RefreshSound();
  // Heard only when the sound was just switched on.
  AudioPlayer::Play("Button");
}

void SettingView::RefreshSound() {
  const bool on = SoundEnable();
  SoundImage->SetSprite(kAtlas, on ? kSoundOnSprite : kSoundOffSprite);
  SoundText->SetText(on ? "ON" : "OFF");
}

}  // namespace sl
