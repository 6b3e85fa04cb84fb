// The feedback screens and the screen manager in the booted game: the
// toast's second and its restart, the message box and its actions, the
// reward animation, closing everything but the heads-up bar, and which
// screen lies over which.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Animator.h"
#include "platform/Assets.h"
#include "platform/RectTransform.h"
#include "platform/SpriteManager.h"
#include "tests/reward_flight_probe.h"
#include "tests/ui_screen_fixture.h"
#include "ui/GameView.h"
#include "ui/RewardAnimationView.h"
#include "ui/ToastView.h"
#include "tests/TestSupport.h"

namespace sl {
namespace {

class PopupTest : public test::UIScreenTest {
 protected:
  void SetUp() override {
    UIScreenTest::SetUp();
    BootReturningPlayer();
  }
  static MessageBoxModel& Messages() { return Model::Instance().MessageBox(); }
};

TEST_F(PopupTest, AToastHidesOneSecondAfterTheLatestRequest) {
  AudioPlayer::ClearPlayed();
  Messages().ShowToast("Coin not enough!");
  EXPECT_TRUE(Shown(UIBoxType::Toast));
  EXPECT_EQ(TextOf("UIRoot/Toast/Bg/Tips"), "Coin not enough!");
  Step(kFramesPerSecond - 1);
  EXPECT_TRUE(Shown(UIBoxType::Toast));
  Step();
  EXPECT_FALSE(Shown(UIBoxType::Toast));

  // Two requests half a second apart: the second text, one second after it.
  Messages().ShowToast("Trophy not enough!");
  Step(kFramesPerSecond / 2);
  Messages().ShowToast("Trophy not enough!");
  Messages().ShowToast("Shop System Not Open");
  EXPECT_EQ(TextOf("UIRoot/Toast/Bg/Tips"), "Shop System Not Open");
  Step(kFramesPerSecond - 1);
  EXPECT_TRUE(Shown(UIBoxType::Toast));
  Step();
  EXPECT_FALSE(Shown(UIBoxType::Toast));
  EXPECT_EQ(Played("Hint"), 4);

  // Hidden early, it stays hidden, and a new request gets its full second.
  Messages().ShowToast("Request Leaderboard!");
  Step(10);
  UI().HideBox(UIBoxType::Toast);
  UI().HideBox(UIBoxType::Toast);
  EXPECT_FALSE(Shown(UIBoxType::Toast));
  Messages().ShowToast("Request Leaderboard!");
  Step(kFramesPerSecond - 1);
  EXPECT_TRUE(Shown(UIBoxType::Toast));
}

TEST_F(PopupTest, TheToastLiesOverEverythingWithoutTakingTaps) {
  UI().ShowBox(UIBoxType::Dim);
  Messages().ShowToast("Trophy not enough!");
  Tap("UIRoot/Hud/BtnShop");
  EXPECT_TRUE(Shown(UIBoxType::Shop));
}

TEST_F(PopupTest, CloseAllHidesEveryScreenButTheHeadsUpBar) {
  for (int t = 0; t < kUIBoxTypeCount; ++t) UI().ShowBox(static_cast<UIBoxType>(t));
  for (int t = 0; t < kUIBoxTypeCount; ++t) EXPECT_TRUE(Shown(static_cast<UIBoxType>(t))) << t;
  UI().CloseAll();
  for (int t = 0; t < kUIBoxTypeCount; ++t)
    EXPECT_EQ(Shown(static_cast<UIBoxType>(t)), static_cast<UIBoxType>(t) == UIBoxType::Hud) << t;
  // The reward animation is no managed screen and stays up.
  EXPECT_TRUE(Active("UIRoot/RewardAnimation"));
  // The toast's timer went with it: showing it later gives a full second.
  Step(kFramesPerSecond / 2);
  Messages().ShowToast("Coin not enough!");
  Step(kFramesPerSecond - 1);
  EXPECT_TRUE(Shown(UIBoxType::Toast));
}

TEST_F(PopupTest, TheMessageBoxShowsTheRequestAndRunsItsActionBeforeClosing) {
  int confirmed = 0, cancelled = 0;
  bool shownDuringAction = false;
  Messages().ShowMessageBox("Map", "Sure to use <color=#FD9744>200 trophy</color> to unlock map?", false, false, true,
                            nullptr, [&] {
                              ++confirmed;
                              shownDuringAction = Shown(UIBoxType::MessageBox);
                            });
  EXPECT_TRUE(Shown(UIBoxType::MessageBox));
  EXPECT_EQ(TextOf("UIRoot/MessageBox/Panel/TxTitle"), "Map");
  EXPECT_EQ(Widget<Text>("UIRoot/MessageBox/Panel/TxContent").displayedText(),
            "Sure to use 200 trophy to unlock map?");
  EXPECT_FALSE(Active("UIRoot/MessageBox/Panel/CloseBtn"));
  EXPECT_FALSE(Active("UIRoot/MessageBox/Panel/CancelBtn"));
  EXPECT_TRUE(Active("UIRoot/MessageBox/Panel/ConfirmBtn"));
  // It lies over the menu and the bar.
  EXPECT_EQ(Click("UIRoot/Hud/BtnMap"), Button::ClickResult::Covered);
  EXPECT_EQ(Click("UIRoot/Main/BtnPlay"), Button::ClickResult::Covered);

  AudioPlayer::ClearPlayed();
  Tap("UIRoot/MessageBox/Panel/ConfirmBtn");
  EXPECT_EQ(confirmed, 1);
  EXPECT_TRUE(shownDuringAction);
  EXPECT_FALSE(Shown(UIBoxType::MessageBox));
  EXPECT_TRUE(AudioPlayer::played().empty());

  // A request over a visible box replaces texts, buttons and actions.
  Messages().ShowMessageBox("A", "first", true, true, true, [&] { cancelled += 10; }, [&] { confirmed += 10; });
  Messages().ShowMessageBox("B", "second", true, true, false, [&] { ++cancelled; }, nullptr);
  EXPECT_EQ(TextOf("UIRoot/MessageBox/Panel/TxTitle"), "B");
  EXPECT_EQ(TextOf("UIRoot/MessageBox/Panel/TxContent"), "second");
  EXPECT_TRUE(Active("UIRoot/MessageBox/Panel/CloseBtn"));
  EXPECT_TRUE(Active("UIRoot/MessageBox/Panel/CancelBtn"));
  EXPECT_FALSE(Active("UIRoot/MessageBox/Panel/ConfirmBtn"));
  Tap("UIRoot/MessageBox/Panel/CancelBtn");
  EXPECT_EQ(cancelled, 1);
  EXPECT_FALSE(Shown(UIBoxType::MessageBox));

  // Close runs nothing; a press with no action only closes.
  Messages().ShowMessageBox("C", "third", true, true, true, nullptr, nullptr);
  Tap("UIRoot/MessageBox/Panel/CloseBtn");
  EXPECT_FALSE(Shown(UIBoxType::MessageBox));
  UI().ShowBox(UIBoxType::MessageBox);
  Tap("UIRoot/MessageBox/Panel/ConfirmBtn");
  UI().ShowBox(UIBoxType::MessageBox);
  Tap("UIRoot/MessageBox/Panel/CancelBtn");
  EXPECT_FALSE(Shown(UIBoxType::MessageBox));
  EXPECT_EQ(confirmed, 1);
  EXPECT_EQ(cancelled, 1);
}

TEST_F(PopupTest, AConfirmActionThatAsksAgainKeepsTheNewRequest) {
  int second = 0;
  Messages().ShowMessageBox("First", "one", true, true, true, nullptr, [&] {
    Messages().ShowMessageBox("Second", "two", true, true, true, nullptr, [&] { ++second; });
  });
  Tap("UIRoot/MessageBox/Panel/ConfirmBtn");
  // The action ran before the box closed, so the new box closes with it;
  // its request stays in the model for the next show.
  EXPECT_FALSE(Shown(UIBoxType::MessageBox));
  UI().ShowBox(UIBoxType::MessageBox);
  EXPECT_EQ(TextOf("UIRoot/MessageBox/Panel/TxTitle"), "Second");
  Tap("UIRoot/MessageBox/Panel/ConfirmBtn");
  EXPECT_EQ(second, 1);
}

// A notice that answers a tap shows clear of the button tapped: "Coin not
// enough!" after either exchange, "Trophy not enough!" after confirming an
// unlock, the leaderboard's request after the trophy counter.
TEST_F(PopupTest, ANoticeAnsweringATapKeepsClearOfTheButtonTapped) {
  const struct {
    std::vector<std::string> taps;
    const char* toast;
  } cases[] = {
      {{"UIRoot/Hud/BtnShop", "UIRoot/Shop/Panel/ExchangeHp/BtnExchange"}, "Coin not enough!"},
      {{"UIRoot/Hud/BtnShop", "UIRoot/Shop/Panel/ExchangeTrophy/BtnExchange"}, "Coin not enough!"},
      {{"UIRoot/Hud/BtnMap", "UIRoot/Map/Panel/Cells/Cell5", "UIRoot/Map/Panel/BtnUnlock",
        "UIRoot/MessageBox/Panel/ConfirmBtn"},
       "Trophy not enough!"},
      {{"UIRoot/Hud/BtnTrophy"}, "Request Leaderboard!"},
  };
  Game().SetPlayerCoin(0);
  Game().SetPlayerTrophy(0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.taps.back());
    UI().CloseAll();
    UI().ShowBox(UIBoxType::Main);
    StepSeconds(ToastView::kAnswerSeconds + 0.1f);
    Rect button;
    for (const std::string& tap : c.taps) {
      button = Widget<RectTransform>(tap).WorldRect();
      Tap(tap);
    }
    ASSERT_TRUE(Shown(UIBoxType::Toast));
    EXPECT_EQ(TextOf("UIRoot/Toast/Bg/Tips"), c.toast);
    const Rect toast = Widget<RectTransform>("UIRoot/Toast/Bg").WorldRect();
    EXPECT_FALSE(test::Overlap(toast, button)) << "the notice covers the button tapped";
    EXPECT_GE(toast.y, 60) << "over the ad banner's strip";
    StepSeconds(1.1f);
  }
  // A notice nobody tapped for shows at its place in the layout.
  StepSeconds(1);
  Messages().ShowToast("Shop System Not Open");
  EXPECT_EQ(Widget<RectTransform>("UIRoot/Toast/Bg").anchoredPosition(), (Vector2{0, -300}));
}

TEST_F(PopupTest, EveryRewardAnimationDressesTheIconsAndPlaysItsClip) {
  auto& view = *Get("UIRoot/RewardAnimation").GetComponent<RewardAnimationView>();
  Animator& animator = Widget<Animator>("UIRoot/RewardAnimation");
  ASSERT_EQ(view.AnimationImage.size(), 6u);
  for (Image* icon : view.AnimationImage) EXPECT_FALSE(icon->enabled());
  AudioPlayer::ClearPlayed();
  std::vector<std::string> states;
  for (auto [sprite, trigger] : {std::pair{GameView::kHeartSprite, "win"}, std::pair{GameView::kCoinSprite, "fail"},
                                 std::pair{GameView::kTrophySprite, "win"}}) {
    GameEvent::OnRewardAnimation(sprite, trigger);
    const Sprite* expected = SpriteManager::Instance().GetSprite("GUI", sprite);
    ASSERT_NE(expected, nullptr);
    for (Image* icon : view.AnimationImage) EXPECT_EQ(icon->sprite(), expected);
    Step();
    states.push_back(animator.currentStateName());
  }
  EXPECT_EQ(states, (std::vector<std::string>{"Win", "Fail", "Win"}));
  EXPECT_EQ(Played("Prize"), 3);
  // The icons fly while a clip plays, and are gone when it is over.
  int flying = 0;
  for (int frame = 0; frame < 30; ++frame) {
    Step();
    for (Image* icon : view.AnimationImage) flying = std::max(flying, int(icon->enabled()));
  }
  EXPECT_EQ(flying, 1);
  StepSeconds(1.5f);
  EXPECT_EQ(animator.currentStateName(), "Idle");
  for (Image* icon : view.AnimationImage) EXPECT_FALSE(icon->enabled());
  // An unknown name leaves the icons without a sprite; the clip still plays.
  GameEvent::OnRewardAnimation("NoSuchSprite", "fail");
  for (Image* icon : view.AnimationImage) EXPECT_EQ(icon->sprite(), nullptr);
  Step();
  EXPECT_EQ(animator.currentStateName(), "Fail");
}

TEST_F(PopupTest, TheDimBackdropBlocksTheMenuButNotTheBar) {
  UI().ShowBox(UIBoxType::Dim);
  EXPECT_EQ(Click("UIRoot/Main/BtnPlay"), Button::ClickResult::Covered);
  Tap("UIRoot/Hud/BtnMap");
  EXPECT_TRUE(Shown(UIBoxType::Map));
}

// Screen data is designer data: a damaged drawing order, layout or clip
// stops the boot with a message naming the file and the object.
class ScreenDataTest : public test::UIScreenTest {
 protected:
  void SetUp() override {
    UIScreenTest::SetUp();
    original = Assets::Root();
    std::filesystem::copy(original, assets.path(), std::filesystem::copy_options::recursive);
    Assets::SetRoot(assets.path());
  }
  void TearDown() override {
    UIScreenTest::TearDown();
    Assets::SetRoot(original);
  }
  // Replaces the first `from` in an asset by `to`.
  void Edit(const std::string& file, const std::string& from, const std::string& to) {
    std::string text = test::ReadAll(assets.file(file));
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << file << " lacks " << from;
    text.replace(at, from.size(), to);
    std::ofstream(assets.file(file), std::ios::trunc) << text;
  }
  std::string BootError() {
    test::ResetGameState();
    app = std::make_unique<GameApp>();
    std::string error;
    EXPECT_FALSE(app->Boot(GameOptions{dir.path(), 7, false}, error));
    return error;
  }

  std::string original;
  test::TempDir assets;
};

TEST_F(ScreenDataTest, ADamagedScreenFileStopsTheBootWithItsReason) {
  struct Case {
    const char* file;
    const char* from;
    const char* to;
    const char* reason;
  } cases[] = {
      {"ui/Screens.json", "\"RewardAnimation\", \"Toast\"", "\"RewardAnimation\"",
       "drawOrder lacks the screen Toast"},
      {"ui/Screens.json", "\"Main\", \"Dim\"", "\"Main\", \"Main\", \"Dim\"", "drawOrder names Main twice"},
      {"ui/Screens.json", "\"Dim\",", "\"Dim\", \"Popup\",", "drawOrder names an unknown screen \"Popup\""},
      {"ui/Screens.json", "{", "[", "ui/Screens.json is not a JSON object"},
      {"ui/Screens.json", "\"IsShopEnable\": true", "\"IsShopEnable\": 1", "IsShopEnable (true or false)"},
      {"scene/UIManager.json", "\"Main\"", "\"Menu\"", "unknown screen \"Menu\" in StartShowUIType"},
      {"ui/Game.json", "\"name\": \"Game\"", "\"name\": \"Play\"", "ui/Game.json: the layout's root is \"Play\""},
      {"ui/Game.json", "\"name\": \"ContinueBtn\"", "\"name\": \"Continue\"",
       "Canvas/UIRoot/Game/ContinueBtn: missing"},
      {"ui/Hud.json", "\"sprite\": \"GUI/Btn_Shop\"", "\"sprite\": 7", "ui/Hud.json: Hud/BtnShop.image.sprite must be a string"},
      {"ui/Hud.json", "\"name\": \"Icon\"", "\"name\": \"TrophyText\"",
       "Canvas/UIRoot/Hud/BtnTrophy/TrophyText: has no text"},
      {"ui/Main.json", "\"name\": \"BtnSetting\",", "\"name\": \"BtnGear\",", "Canvas/UIRoot/Main/BtnSetting: missing"},
      {"ui/anim/RoundBanner.json", "\"Fight\", \"clip\"", "\"Fight\", \"clip\": \"Nope\", \"x\"",
       "ui/anim/RoundBanner.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + std::string(": ") + c.reason);
    std::filesystem::remove_all(assets.path());
    std::filesystem::copy(original, assets.path(), std::filesystem::copy_options::recursive);
    Edit(c.file, c.from, c.to);
    const std::string error = BootError();
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    app.reset();
  }
  // A layout that is missing altogether.
  std::filesystem::remove(assets.file("ui/Setting.json"));
  EXPECT_NE(BootError().find("ui/Setting.json: cannot be read"), std::string::npos);
}

}  // namespace
}  // namespace sl
