// The main menu, the heads-up bar, the settings and the first-run tutorial
// as a player meets them in the booted game: counters, buttons that are dead
// during a game, the map toggle, the shop switch, the safe area, the sound
// switch and the tutorial's hand hint.
#include <gtest/gtest.h>

#include "platform/Animator.h"
#include "platform/Input.h"
#include "platform/RectTransform.h"
#include "tests/ui_screen_fixture.h"
#include "ui/HUDView.h"
#include "ui/SettingView.h"
#include "ui/TutorialView.h"

namespace sl {
namespace {

using test::UIScreenTest;

class MenuHudTest : public UIScreenTest {};

TEST_F(MenuHudTest, CountersShowTheCompactFormOfEveryChange) {
  BootReturningPlayer();
  struct Case {
    int value;
    const char* shown;
  } cases[] = {
      {0, "0"}, {9998, "9998"}, {9999, "9K"}, {12345, "12K"}, {999999, "999K"}, {1234567, "1M"},
      {1000000000, "999M"},  // kept at the nine digits a counter shows
  };
  for (const Case& c : cases) {
    Game().SetPlayerTrophy(c.value);
    Game().SetPlayerCoin(c.value);
    EXPECT_EQ(TextOf("UIRoot/Hud/BtnTrophy/TrophyText"), c.shown) << c.value;
    EXPECT_EQ(TextOf("UIRoot/Hud/Coin/CoinText"), c.shown) << c.value;
  }
}

TEST_F(MenuHudTest, ACounterChangedWhileTheBarIsHiddenShowsWhenItIsShownAgain) {
  BootReturningPlayer();
  Game().SetPlayerTrophy(5);
  UI().HideBox(UIBoxType::Hud);
  Game().SetPlayerTrophy(40);
  Game().SetPlayerCoin(70);
  EXPECT_EQ(TextOf("UIRoot/Hud/BtnTrophy/TrophyText"), "5");
  UI().ShowBox(UIBoxType::Hud);
  EXPECT_EQ(TextOf("UIRoot/Hud/BtnTrophy/TrophyText"), "40");
  EXPECT_EQ(TextOf("UIRoot/Hud/Coin/CoinText"), "70");
  // Showing the visible bar again refreshes it as well.
  PlayerPrefManager::Instance().SaveInt(GameModel::PlayerCoinKey, 123);  // behind the model's back: no event
  UI().ShowBox(UIBoxType::Hud);
  EXPECT_EQ(TextOf("UIRoot/Hud/Coin/CoinText"), "123");
}

TEST_F(MenuHudTest, TheMapButtonTogglesBetweenTheMapAndTheMenu) {
  BootReturningPlayer();
  for (int round = 0; round < 2; ++round) {
    AudioPlayer::ClearPlayed();
    Tap("UIRoot/Hud/BtnMap");
    EXPECT_TRUE(Shown(UIBoxType::Map));
    EXPECT_TRUE(Shown(UIBoxType::Dim));
    EXPECT_FALSE(Shown(UIBoxType::Main));
    EXPECT_TRUE(Shown(UIBoxType::Hud));
    Tap("UIRoot/Hud/BtnMap");
    EXPECT_FALSE(Shown(UIBoxType::Map));
    EXPECT_FALSE(Shown(UIBoxType::Dim));
    EXPECT_TRUE(Shown(UIBoxType::Main));
    EXPECT_EQ(Played("Button"), 2);
  }
}

TEST_F(MenuHudTest, TheShopButtonOpensTheShopOnceOrSaysItIsNotOpen) {
  BootReturningPlayer();
  Tap("UIRoot/Hud/BtnShop");
  EXPECT_TRUE(Shown(UIBoxType::Shop));
  EXPECT_TRUE(Shown(UIBoxType::Dim));
  EXPECT_FALSE(Shown(UIBoxType::Main));
  // Pressed again: the click sound, nothing else.
  AudioPlayer::ClearPlayed();
  UI().HideBox(UIBoxType::Dim);
  Tap("UIRoot/Hud/BtnShop");
  EXPECT_EQ(Played("Button"), 1);
  EXPECT_TRUE(Shown(UIBoxType::Shop));
  EXPECT_FALSE(Shown(UIBoxType::Dim));

  UI().CloseAll();
  UI().ShowBox(UIBoxType::Main);
  Get("UIRoot/Hud").GetComponent<HUDView>()->IsShopEnable = false;
  AudioPlayer::ClearPlayed();
  Tap("UIRoot/Hud/BtnShop");
  EXPECT_FALSE(Shown(UIBoxType::Shop));
  EXPECT_TRUE(Shown(UIBoxType::Main));
  EXPECT_TRUE(Shown(UIBoxType::Toast));
  EXPECT_EQ(TextOf("UIRoot/Toast/Bg/Tips"), "Shop System Not Open");
  EXPECT_EQ(Played("Button"), 1);
  EXPECT_EQ(Played("Hint"), 1);
}

TEST_F(MenuHudTest, PlayHidesTheMenuAndStartsAGameOnTheGameScreen) {
  BootReturningPlayer();
  AudioPlayer::ClearPlayed();
  Tap("UIRoot/Main/BtnPlay");
  EXPECT_FALSE(Shown(UIBoxType::Main));
  EXPECT_TRUE(Shown(UIBoxType::Game));
  EXPECT_FALSE(Battle().GamePause);
  EXPECT_EQ(Game().PlayCount(), 1);
  EXPECT_EQ(Played("Button"), 1);
}

// The shop and map buttons neither sound nor act from the start of a game
// until the battle's delay after its end; the trophy button always works.
class HudGateTest : public MenuHudTest, public ::testing::WithParamInterface<bool> {};

TEST_P(HudGateTest, ShopAndMapAreDeadDuringAGameAndReturnAfterItsEnd) {
  const bool win = GetParam();
  BootReturningPlayer();
  Tap("UIRoot/Main/BtnPlay");
  StepSeconds(0.5f);
  AudioPlayer::ClearPlayed();
  Tap("UIRoot/Hud/BtnMap");
  Tap("UIRoot/Hud/BtnShop");
  EXPECT_FALSE(Shown(UIBoxType::Map));
  EXPECT_FALSE(Shown(UIBoxType::Shop));
  EXPECT_TRUE(Shown(UIBoxType::Game));
  EXPECT_EQ(Played("Button"), 0);

  if (win)
    Battle().GameSuccess();
  else
    Battle().GameFail();
  // 1.5 s after a win, 2 s after a loss.
  const int delay = win ? 90 : 120;
  Step(delay - 2);
  EXPECT_FALSE(UI().HudClickedEnable);
  Tap("UIRoot/Hud/BtnMap");
  EXPECT_FALSE(Shown(UIBoxType::Map));
  EXPECT_EQ(Played("Button"), 0);
  Step(3);
  EXPECT_TRUE(UI().HudClickedEnable);
  // The result panel is up; the map replaces it and the game screen.
  EXPECT_TRUE(Active(win ? "UIRoot/Game/Success" : "UIRoot/Game/Fail"));
  Tap("UIRoot/Hud/BtnMap");
  EXPECT_TRUE(Shown(UIBoxType::Map));
  EXPECT_FALSE(Shown(UIBoxType::Game));
  EXPECT_EQ(Played("Button"), 1);
  // Closing the map leads back to the menu, from which the next game starts.
  Tap("UIRoot/Hud/BtnMap");
  EXPECT_TRUE(Shown(UIBoxType::Main));
  Tap("UIRoot/Main/BtnPlay");
  EXPECT_TRUE(Shown(UIBoxType::Game));
  EXPECT_FALSE(Active("UIRoot/Game/Success"));
  EXPECT_FALSE(Active("UIRoot/Game/Fail"));
  EXPECT_TRUE(Active("UIRoot/Game/CountDown"));
}

INSTANTIATE_TEST_SUITE_P(WinAndLoss, HudGateTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Win" : "Loss"; });

TEST_F(MenuHudTest, TheScreensFollowTheDeviceSafeArea) {
  BootReturningPlayer();
  RectTransform& root = Widget<RectTransform>("UIRoot");
  EXPECT_EQ(root.anchorMin(), (Vector2{0, 0}));
  EXPECT_EQ(root.anchorMax(), (Vector2{1, 1}));
  EXPECT_FLOAT_EQ(Widget<RectTransform>("UIRoot/Hud/BtnShop").WorldCenter().y, 1280 - 50);

  // A notch of 60 px at the top and a bar of 40 px at the bottom, from the next frame on.
  Screen::SetSafeArea(Rect{0, 40, 720, 1180});
  Step();
  EXPECT_FLOAT_EQ(root.anchorMin().y, 40.0f / 1280);
  EXPECT_FLOAT_EQ(root.anchorMax().y, 1220.0f / 1280);
  EXPECT_FLOAT_EQ(root.anchorMin().x, 0);
  EXPECT_FLOAT_EQ(root.anchorMax().x, 1);
  EXPECT_FLOAT_EQ(Widget<RectTransform>("UIRoot/Hud/BtnShop").WorldCenter().y, 1220 - 50);
  Tap("UIRoot/Hud/BtnShop");
  EXPECT_TRUE(Shown(UIBoxType::Shop));

  Screen::ResetSafeArea();
  Step();
  EXPECT_EQ(root.anchorMin(), (Vector2{0, 0}));
  EXPECT_EQ(root.anchorMax(), (Vector2{1, 1}));
}

TEST_F(MenuHudTest, TheGearOpensTheSettingsAndTheCloseButtonHidesThem) {
  BootReturningPlayer();
  EXPECT_FALSE(Active("UIRoot/Setting"));
  Tap("UIRoot/Main/BtnSetting");
  EXPECT_TRUE(Active("UIRoot/Setting"));
  // The settings lie over the menu and the bar.
  EXPECT_EQ(Click("UIRoot/Main/BtnPlay"), Button::ClickResult::Covered);
  EXPECT_EQ(Click("UIRoot/Hud/BtnMap"), Button::ClickResult::Covered);
  AudioPlayer::ClearPlayed();
  Tap("UIRoot/Setting/Panel/BtnClose");
  EXPECT_FALSE(Active("UIRoot/Setting"));
  EXPECT_EQ(Played("Button"), 0);
  EXPECT_TRUE(Shown(UIBoxType::Main));
}

TEST_F(MenuHudTest, TheSoundSwitchIsKeptAndAppliedAtTheNextStart) {
  BootReturningPlayer();
  EXPECT_FALSE(AudioPlayer::IsMute());
  Tap("UIRoot/Main/BtnSetting");
  EXPECT_EQ(TextOf("UIRoot/Setting/Panel/SoundRow/BtnSound/Label"), "ON");
  Tap("UIRoot/Setting/Panel/SoundRow/BtnSound");
  EXPECT_TRUE(AudioPlayer::IsMute());
  EXPECT_EQ(TextOf("UIRoot/Setting/Panel/SoundRow/BtnSound/Label"), "OFF");
  AudioPlayer::ClearPlayed();
  AudioPlayer::Play("Button");
  EXPECT_EQ(Played("Button"), 0);

  // Another run of the same player starts silent; switching back is heard.
  AudioPlayer::SetMute(false);
  Boot();
  EXPECT_TRUE(AudioPlayer::IsMute());
  Tap("UIRoot/Main/BtnSetting");
  EXPECT_EQ(TextOf("UIRoot/Setting/Panel/SoundRow/BtnSound/Label"), "OFF");
  AudioPlayer::ClearPlayed();
  Tap("UIRoot/Setting/Panel/SoundRow/BtnSound");
  EXPECT_FALSE(AudioPlayer::IsMute());
  EXPECT_EQ(Played("Button"), 1);
  Boot();
  EXPECT_FALSE(AudioPlayer::IsMute());
}

class TutorialTest : public UIScreenTest {
 protected:
  Animator& Hand() { return Widget<Animator>("UIRoot/Tutorial/Hand"); }
  Vector2 HandPosition() { return Widget<RectTransform>("UIRoot/Tutorial/Hand").anchoredPosition(); }
  Vector2 MarkerPosition(const std::string& name) {
    return Widget<RectTransform>("UIRoot/Tutorial/" + name).anchoredPosition();
  }
  // A tap on the board, inside its 640 px square.
  void TouchBoard() {
    Input::InjectPointerDown({360, 380});
    Input::InjectPointerUp({360, 380});
    Step();
  }
};

TEST_F(TutorialTest, TheFirstRunWaitsForTheTapThenHintsUntilTheFirstTouch) {
  Boot();
  ASSERT_TRUE(Shown(UIBoxType::Tutorial));
  EXPECT_TRUE(Active("UIRoot/Tutorial/Mask"));
  EXPECT_TRUE(Active("UIRoot/Tutorial/PlayBtn"));
  EXPECT_EQ(Hand().GetInteger(TutorialView::kHandState), 1);
  Step(2);
  EXPECT_TRUE(Hand().IsInState("TapPlay"));
  EXPECT_EQ(HandPosition(), MarkerPosition("HandAtPlay"));
  // The sign-in calendar comes first; under the mask the menu takes no tap.
  UI().HideBox(UIBoxType::DailySign);
  EXPECT_EQ(Click("UIRoot/Main/BtnPlay"), Button::ClickResult::Covered);

  Tap("UIRoot/Tutorial/PlayBtn");
  EXPECT_FALSE(Shown(UIBoxType::Main));
  EXPECT_TRUE(Shown(UIBoxType::Game));
  EXPECT_FALSE(Battle().GamePause);
  EXPECT_TRUE(Shown(UIBoxType::Tutorial));
  EXPECT_FALSE(Active("UIRoot/Tutorial/Mask"));
  EXPECT_FALSE(Active("UIRoot/Tutorial/PlayBtn"));
  EXPECT_EQ(Hand().GetInteger(TutorialView::kHandState), 6);
  Step(2);
  EXPECT_TRUE(Hand().IsInState("StillHint"));
  EXPECT_EQ(HandPosition(), MarkerPosition("HandAtBoard"));

  // The hint stays until the first touch on the board, once the board is up.
  StepSeconds(0.5f);
  EXPECT_TRUE(Shown(UIBoxType::Tutorial));
  TouchBoard();
  EXPECT_FALSE(Shown(UIBoxType::Tutorial));
  EXPECT_FALSE(Model::Instance().Tutorial().FirstGame());
  EXPECT_EQ(Hand().GetInteger(TutorialView::kHandState), 0);
  EXPECT_TRUE(Hand().IsInState("Idle"));
  EXPECT_TRUE(Shown(UIBoxType::Game));

  // A later run opens no tutorial.
  Boot();
  EXPECT_FALSE(Shown(UIBoxType::Tutorial));
}

}  // namespace
}  // namespace sl
