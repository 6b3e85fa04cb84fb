// The settings pop-up: a sound switch, the choice of board ("Swipe" or
// "Link") and the close button. The switch is kept in the preference store
// and applied to the audio cue player at start-up and whenever it changes;
// the board choice is kept there too and counts from the next game on. The
// board choice is one two-way control: a track with a "Swipe" and a "Link"
// half, the chosen half lit. The switch's label sits beside its knob, never
// under it. Where the platform can install the game (a browser that offers
// it), an "Install" button below them hands the press to the platform.
// When the game has online services, "Back up" and "Restore" buttons sit
// above it (the panel grows to hold them): they open the backup screen and
// the code entry beside the settings.
#pragma once

#include <functional>
#include <string>

#include "platform/Math.h"
#include "ui/UIBoxBase.h"

namespace sl {

class GameObject;
class Image;
class Text;

class SettingView : public UIBoxBase {
 public:
  ~SettingView() override;

  static constexpr const char* SoundEnableKey = "SoundEnable";
  static constexpr const char* kSoundOnSprite = "Toggle_On";
  static constexpr const char* kSoundOffSprite = "Toggle_Off";

  // The switch's look: its sprite and its "ON"/"OFF" label.
  Image* SoundImage = nullptr;
  Text* SoundText = nullptr;
  // The board control: the lit part that sits behind the chosen half, and
  // the two halves' labels.
  GameObject* BoardHighlight = nullptr;
  GameObject* SwipeObj = nullptr;
  GameObject* LinkObj = nullptr;
  Text* SwipeText = nullptr;
  Text* LinkText = nullptr;
  // The width of the switch sprite's knob end that the label keeps clear of
  // (layout pixels of the 160 px wide switch).
  static constexpr float kKnobZone = 56;

  // Adds the screen to its object, binds "Panel/BtnClose",
  // "Panel/SoundRow/BtnSound", the two buttons of "Panel/BoardRow" and
  // "Panel/InstallRow/BtnInstall"; the stored sound switch is applied once
  // the screen is linked to the preferences.
  static bool Wire(GameObject& screen, std::string& error);

  // Whether sound is on (stored; on by default).
  bool SoundEnable() const;
  // Stores the switch and mutes or unmutes the cue player.
  void SetSoundEnable(bool bEnable);
  // Applies the stored switch to the cue player.
  void ApplySound() const;
  void Linked() override { ApplySound(); }

  // The platform's way to install the game, or none (the default): the
  // "Panel/InstallRow" button shows only while there is one, and its press
  // calls it.
  static void SetInstallOffer(std::function<void()> install);
  static bool InstallOffered();

  void OnBtnClose_Clicked();
  // Flips the sound switch.
  void OnBtnSound_Clicked();
  // Chooses the board of the next games.
  void OnBtnSwipe_Clicked();
  void OnBtnLink_Clicked();
  void OnBtnInstall_Clicked();
  // Open the backup screen and the code entry (with online services only).
  void OnBtnBackup_Clicked();
  void OnBtnRestore_Clicked();

  // How much taller the panel is while the online row shows.
  static constexpr float kOnlineRowHeight = 100;

 protected:
  void OnEnable() override;

 private:
  void RefreshSound();
  void RefreshBoard();
  void RefreshInstall();
  void RefreshOnline();

  GameObject* InstallObj = nullptr;
  GameObject* OnlineObj = nullptr;
  GameObject* BackupScreen = nullptr;
  GameObject* CodeEntryScreen = nullptr;
  Vector2 mPanelSize, mPanelPosition, mInstallPosition;  // as laid out, without the online row
  void ChooseBoard(bool bLink);
};

}  // namespace sl
