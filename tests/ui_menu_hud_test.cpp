// The main menu, the heads-up bar, the settings and the first-run tutorial
// as a player meets them in the booted game: counters, buttons that are dead
// during a game, the map toggle, the shop switch, the safe area, the sound
// switch and the tutorial's hand hint.
#include <gtest/gtest.h>

#include "battle/Building.h"
#include "battle/PlayerHp.h"
#include "linkboard/BoardChoice.h"
#include "linkboard/LinkBlock.h"
#include "linkboard/LinkGameManager.h"
#include "model/GameConst.h"
#include "platform/Animator.h"
#include "platform/Canvas.h"
#include "platform/Image.h"
#include "platform/Input.h"
#include "platform/RectTransform.h"
#include "platform/Screen.h"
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

// As drawn: no switch knob covers a label, in either state, and the board
// choice is one two-way control whose lit part is behind the chosen half.
TEST_F(MenuHudTest, NoSwitchKnobCoversItsLabelAndTheBoardChoiceIsOneControl) {
  BootReturningPlayer();
  Tap("UIRoot/Main/BtnSetting");
  auto overlaps = [](Rect a, float x0, float x1) { return a.x < x1 && x0 < a.x + a.width; };
  for (bool on : {true, false}) {
    SCOPED_TRACE(on ? "ON" : "OFF");
    Frame();
    const std::vector<size_t> switches = DrawsOf(on ? "Toggle_On" : "Toggle_Off");
    const std::vector<size_t> labels = TextDraws(on ? "ON" : "OFF");
    ASSERT_EQ(switches.size(), 1u) << "the sound switch is the only switch";
    ASSERT_EQ(labels.size(), 1u);
    // The knob of the switch art: a circle of radius 20.5 around x = 133 (on) or 27 (off) of 160.
    const Rect sw = drawn.cmds[switches[0]].rect, label = drawn.cmds[labels[0]].rect;
    const float k = sw.width / 160, centre = sw.x + (on ? 133 : 27) * k;
    EXPECT_FALSE(overlaps(label, centre - 20.5f * k, centre + 20.5f * k));
    EXPECT_GE(label.width, 0.65f * drawn.cmds[labels[0]].fontSize * (on ? 2 : 3)) << "the label has room";
    Tap("UIRoot/Setting/Panel/SoundRow/BtnSound");
  }
  for (const char* chosen : {"Swipe", "Link", "Swipe"}) {
    SCOPED_TRACE(chosen);
    Tap(std::string("UIRoot/Setting/Panel/BoardRow/Btn") + chosen);
    Frame();
    const std::vector<size_t> lit = DrawsOf("Btn_Green");
    ASSERT_EQ(lit.size(), 1u) << "one lit half";
    for (const char* side : {"Swipe", "Link"}) {
      const std::vector<size_t> label = TextDraws(side);
      ASSERT_EQ(label.size(), 1u);
      const Rect l = drawn.cmds[label[0]].rect, h = drawn.cmds[lit[0]].rect;
      const bool behind = l.x + l.width / 2 > h.x && l.x + l.width / 2 < h.x + h.width;
      EXPECT_EQ(behind, std::string(side) == chosen) << side;
      EXPECT_LT(lit[0], label[0]) << "the lit part draws under the label";
    }
  }
}

// The install button is there only while the platform offers an install, also
// when the offer comes or goes with the settings open; it sits in the panel
// under the board row, and a press asks the platform once, even a platform
// that takes its offer back while answering.
TEST_F(MenuHudTest, TheInstallButtonShowsOnlyWhileThePlatformOffersIt) {
  struct NoOfferAfter {
    ~NoOfferAfter() { SettingView::SetInstallOffer(nullptr); }
  } noOfferAfter;
  const std::string button = "UIRoot/Setting/Panel/InstallRow/BtnInstall";
  BootReturningPlayer();
  Tap("UIRoot/Main/BtnSetting");
  EXPECT_FALSE(Active(button));
  EXPECT_NE(Click(button), Button::ClickResult::Clicked);

  int asked = 0;
  SettingView::SetInstallOffer([&] { ++asked; });
  ASSERT_TRUE(Active(button));
  const Rect panel = Widget<RectTransform>("UIRoot/Setting/Panel").WorldRect();
  const Rect board = Widget<RectTransform>("UIRoot/Setting/Panel/BoardRow").WorldRect();
  const Rect install = Widget<RectTransform>(button).WorldRect();
  EXPECT_GE(install.y, panel.y);
  EXPECT_LE(install.y + install.height, board.y) << "below the board row, not over it";
  Frame();
  EXPECT_EQ(TextDraws("Install").size(), 1u);
  Tap(button);
  EXPECT_EQ(asked, 1);

  Tap("UIRoot/Setting/Panel/BtnClose");
  SettingView::SetInstallOffer(nullptr);
  Tap("UIRoot/Main/BtnSetting");
  EXPECT_FALSE(Active(button));
  Tap("UIRoot/Setting/Panel/BtnClose");
  SettingView::SetInstallOffer([&] { ++asked; });
  Tap("UIRoot/Main/BtnSetting");
  EXPECT_TRUE(Active(button)) << "an offer made while the settings are closed";

  SettingView::SetInstallOffer([&] {
    ++asked;
    SettingView::SetInstallOffer(nullptr);
  });
  Tap(button);
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(Active(button)) << "an offer taken back hides the button at once";
}

// After a lost or a won game, the menu shows both bases full again, as the
// next game starts them (the lost game left the player's bar empty).
class MenuBasesTest : public MenuHudTest, public ::testing::WithParamInterface<bool> {};

TEST_P(MenuBasesTest, TheMenuAfterAGameShowsBothBasesFull) {
  const bool won = GetParam();
  BootReturningPlayer();
  Tap("UIRoot/Main/BtnPlay");
  StepSeconds(0.5f);
  Building& fallen = won ? *Battle().EnemyBuilding : *Battle().PlayerBuilding;
  fallen.OnAttack(fallen.Hp());
  StepSeconds(2.5f);
  PlayerHp& bar = *(won ? Battle().EnemyHp : Battle().PlayerHp)->GetComponent<PlayerHp>();
  ASSERT_EQ(bar.Hp(), 0) << "the result shows the fallen base";
  Tap("UIRoot/Hud/BtnMap");
  Tap("UIRoot/Hud/BtnMap");
  ASSERT_TRUE(Shown(UIBoxType::Main));
  for (GameObject* obj : {Battle().PlayerHp, Battle().EnemyHp}) {
    const PlayerHp& shown = *obj->GetComponent<PlayerHp>();
    EXPECT_GT(shown.MaxHp(), 0) << obj->name();
    EXPECT_EQ(shown.Hp(), shown.MaxHp()) << obj->name();
  }
  EXPECT_EQ(Battle().PlayerBuilding->MaxHp(), GameConst::Instance->GetPlayerHp(Game().PlayerLevel()));
}

INSTANTIATE_TEST_SUITE_P(LostOrWon, MenuBasesTest, ::testing::Bool());

// The shop and map buttons neither sound nor act from the start of a game
// until the battle's delay after its end, and look dead for exactly that
// time; the trophy button always works.
class HudGateTest : public MenuHudTest, public ::testing::WithParamInterface<bool> {
 protected:
  // Whether both pictures are drawn in their own colours (false: both faded).
  bool ButtonsDrawnLive() {
    const Color shop = Widget<Image>("UIRoot/Hud/BtnShop").drawColor();
    const Color map = Widget<Image>("UIRoot/Hud/BtnMap").drawColor();
    const bool faded = shop.a < 0.9f && map.a < 0.9f && shop.r < 0.6f && map.r < 0.6f;
    const bool live = shop.a > 0.99f && map.a > 0.99f;
    EXPECT_TRUE(faded || live) << "the two buttons disagree or are half faded";
    return live;
  }
};

TEST_P(HudGateTest, ShopAndMapAreDeadDuringAGameAndReturnAfterItsEnd) {
  const bool win = GetParam();
  BootReturningPlayer();
  EXPECT_TRUE(ButtonsDrawnLive());
  Tap("UIRoot/Main/BtnPlay");
  StepSeconds(0.5f);
  EXPECT_FALSE(ButtonsDrawnLive());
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
  EXPECT_FALSE(ButtonsDrawnLive());
  Tap("UIRoot/Hud/BtnMap");
  EXPECT_FALSE(Shown(UIBoxType::Map));
  EXPECT_EQ(Played("Button"), 0);
  Step(3);
  EXPECT_TRUE(UI().HudClickedEnable);
  EXPECT_TRUE(ButtonsDrawnLive());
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
  // The link board's cell under the hand's fingertip, or (-1, -1).
  Vector2Int TileUnderFinger() {
    RectTransform& hand = Widget<RectTransform>("UIRoot/Tutorial/Hand");
    const Vector2 scale = hand.WorldSpace().scale;
    const Vector2 tip = hand.WorldCenter() + Vector2{TutorialView::kFingerTip.x * scale.x, TutorialView::kFingerTip.y * scale.y};
    const LinkGameManager& board = *LinkGameManager::Instance;
    for (int x = 0; x < board.GridSize.x; ++x)
      for (int y = 0; y < board.GridSize.y; ++y) {
        const LinkBlock* block = board.GetBlock({x, y});
        if (!block) continue;
        // Tiles stand in reference units; the fingertip is in pixels.
        const Vector3 p = block->gameObject().position();
        const float px = p.x * static_cast<float>(Screen::width()) / Canvas::kReferenceWidth;
        const float py = p.y * static_cast<float>(Screen::height()) / Canvas::kReferenceHeight;
        if (std::abs(px - tip.x) < 40 && std::abs(py - tip.y) < 40) return {x, y};
      }
    return {-1, -1};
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

// The first game's hint shows the gesture: the hand glides across the board
// and starts over, under one line that says what a swipe does.
TEST_F(TutorialTest, TheSwipeHintMovesTheHandAcrossTheBoardOverAndOver) {
  Boot();
  UI().HideBox(UIBoxType::DailySign);
  EXPECT_FALSE(Active("UIRoot/Tutorial/SwipeHint")) << "no hint line over the menu";
  Tap("UIRoot/Tutorial/PlayBtn");
  EXPECT_TRUE(Active("UIRoot/Tutorial/SwipeHint"));
  const std::string line = TextOf("UIRoot/Tutorial/SwipeHint/Text");
  EXPECT_NE(line.find("Swipe"), std::string::npos);
  EXPECT_EQ(line.find('\n'), std::string::npos);
  const float from = MarkerPosition("HandAtBoard").x, to = MarkerPosition("HandSwipeEnd").x;
  ASSERT_GT(to - from, 300) << "the swipe crosses most of the board";
  // Two loops of the clip: the hand reaches both ends in each, and is seen moving.
  Step(2);
  const float length = Hand().currentClip()->length;
  for (int pass = 0; pass < 2; ++pass) {
    float lowest = 1e9f, highest = -1e9f;
    int moves = 0;
    float last = HandPosition().x;
    for (int f = 0; f < static_cast<int>(length * kFramesPerSecond); ++f) {
      Step();
      const float x = HandPosition().x;
      lowest = std::min(lowest, x);
      highest = std::max(highest, x);
      moves += x != last ? 1 : 0;
      last = x;
    }
    EXPECT_NEAR(lowest, from, 1) << pass;
    EXPECT_NEAR(highest, to, 1) << pass;
    EXPECT_GT(moves, 20) << pass;
  }
  TouchBoard();
  EXPECT_FALSE(Shown(UIBoxType::Tutorial));
}

// A first game that ends before any swipe takes the hand with it: nothing
// of the hint draws over the result panel, and the next game brings it back.
TEST_F(TutorialTest, TheHintNeverDrawsOverTheResultPanel) {
  Boot();
  UI().HideBox(UIBoxType::DailySign);
  Tap("UIRoot/Tutorial/PlayBtn");
  StepSeconds(1);
  Frame();
  ASSERT_FALSE(DrawsOf("Tutorial_Hand").empty());
  Battle().GameFail();
  StepSeconds(2.5f);
  ASSERT_TRUE(Active("UIRoot/Game/Fail"));
  Frame();
  ASSERT_FALSE(DrawsOf("Panel_Fail").empty());
  EXPECT_TRUE(DrawsOf("Tutorial_Hand").empty()) << "the hand draws over the DEFEAT panel";
  EXPECT_TRUE(TextDraws(TextOf("UIRoot/Tutorial/SwipeHint/Text")).empty());
  EXPECT_TRUE(Model::Instance().Tutorial().FirstGame());

  Tap("UIRoot/Game/ContinueBtn");
  StepSeconds(1);
  Frame();
  EXPECT_FALSE(DrawsOf("Tutorial_Hand").empty()) << "the next game hints again";
  EXPECT_TRUE(Active("UIRoot/Tutorial/SwipeHint"));
  EXPECT_TRUE(Hand().IsInState("StillHint"));
}

// The link board's first game shows how to chain: the hand drags through the
// tiles under its own line, without the mask, and keeps coming back until
// the first touch on the link board; a game ended before it takes the hint
// away for the result panel. After that touch no link game hints again.
TEST_F(TutorialTest, TheFirstLinkGameShowsHowToChainUntilTheFirstTouch) {
  BootReturningPlayer();
  BoardChoice::SetLink(true);
  ASSERT_TRUE(Model::Instance().Tutorial().FirstLinkGame());
  for (int game = 0; game < 2; ++game) {
    SCOPED_TRACE(game);
    if (game == 0)
      Tap("UIRoot/Main/BtnPlay");
    else
      Tap("UIRoot/Game/ContinueBtn");
    StepSeconds(0.5f);
    ASSERT_TRUE(Battle().LinkBoardGame());
    ASSERT_TRUE(Shown(UIBoxType::Tutorial));
    EXPECT_FALSE(Active("UIRoot/Tutorial/Mask"));
    EXPECT_FALSE(Active("UIRoot/Tutorial/PlayBtn"));
    EXPECT_FALSE(Active("UIRoot/Tutorial/SwipeHint"));
    EXPECT_TRUE(Active("UIRoot/Tutorial/LinkHint"));
    EXPECT_EQ(Hand().GetInteger(TutorialView::kHandState), TutorialView::kLinkHintState);
    EXPECT_TRUE(Hand().IsInState("LinkHint"));
    // From the start of a loop, the hand passes through every marker of the chain in turn.
    auto at = [this](const char* marker) { return (HandPosition() - MarkerPosition(marker)).magnitude() < 1; };
    for (int f = 0; f < 3 * kFramesPerSecond && !at("HandAtLink"); ++f) Step();
    std::vector<std::string> reached{"HandAtLink"};
    std::vector<Vector2Int> touched{TileUnderFinger()};
    for (int f = 0; f < static_cast<int>(Hand().currentClip()->length * kFramesPerSecond) + 2; ++f) {
      Step();
      for (const char* marker : {"HandAtLink", "HandLinkTurn", "HandLinkEnd"})
        if (at(marker) && reached.back() != marker) {
          reached.push_back(marker);
          touched.push_back(TileUnderFinger());
        }
    }
    EXPECT_EQ(reached, (std::vector<std::string>{"HandAtLink", "HandLinkTurn", "HandLinkEnd", "HandAtLink"}));
    // The fingertip drags through touching tiles of one number: a chain the player could make.
    ASSERT_EQ(touched.size(), 4u);
    const LinkGameManager& board = *LinkGameManager::Instance;
    for (size_t i = 0; i < 3; ++i) {
      ASSERT_NE(board.GetBlock(touched[i]), nullptr) << "marker " << i << " is over no tile";
      EXPECT_EQ(board.GetBlock(touched[i])->Number(), board.GetBlock(touched[0])->Number()) << i;
      if (i > 0) {
        EXPECT_EQ(std::abs(touched[i].x - touched[i - 1].x) + std::abs(touched[i].y - touched[i - 1].y), 1) << i;
      }
    }
    if (game == 0) {
      Battle().GameFail();
      StepSeconds(2.5f);
      EXPECT_FALSE(Active("UIRoot/Tutorial/Hand")) << "the hand stays off the result panel";
      EXPECT_FALSE(Active("UIRoot/Tutorial/LinkHint"));
    }
  }
  const Vector3 tile = LinkGameManager::Instance->GridToPosition({2, 2});
  Input::InjectPointerDown({tile.x, tile.y});
  Step();
  Input::InjectPointerUp({tile.x, tile.y});
  Step();
  EXPECT_FALSE(Shown(UIBoxType::Tutorial));
  EXPECT_FALSE(Model::Instance().Tutorial().FirstLinkGame());

  // Neither the next game nor a later run hints again.
  Battle().GameFail();
  StepSeconds(2.5f);
  Tap("UIRoot/Game/ContinueBtn");
  StepSeconds(0.5f);
  EXPECT_FALSE(Shown(UIBoxType::Tutorial));
  Boot();
  EXPECT_FALSE(Model::Instance().Tutorial().FirstLinkGame());
}

// A first run on the link board: the tutorial's play control starts the
// chain hint instead of the swipe hint, and the first chain ends both.
TEST_F(TutorialTest, AFirstGameOnTheLinkBoardHintsTheChain) {
  Boot();
  UI().HideBox(UIBoxType::DailySign);
  BoardChoice::SetLink(true);
  Tap("UIRoot/Tutorial/PlayBtn");
  StepSeconds(0.5f);
  EXPECT_EQ(Hand().GetInteger(TutorialView::kHandState), TutorialView::kLinkHintState);
  EXPECT_TRUE(Active("UIRoot/Tutorial/LinkHint"));
  EXPECT_FALSE(Active("UIRoot/Tutorial/SwipeHint"));
  const Vector3 tile = LinkGameManager::Instance->GridToPosition({1, 1});
  Input::InjectPointerDown({tile.x, tile.y});
  Step();
  Input::InjectPointerUp({tile.x, tile.y});
  Step();
  EXPECT_FALSE(Shown(UIBoxType::Tutorial));
  EXPECT_FALSE(Model::Instance().Tutorial().FirstGame());
  EXPECT_FALSE(Model::Instance().Tutorial().FirstLinkGame());
}

}  // namespace
}  // namespace sl
