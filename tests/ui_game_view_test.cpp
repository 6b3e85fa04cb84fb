// The game screen in the booted game: the round countdown and banner, the
// win and loss panels with the prize they pay, the rewarded-video offer and
// its payments through the local ad stand-in, the five seconds before the
// continue button, and continuing with or without an interstitial.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "battle/Building.h"
#include "battle/Charactor.h"
#include "board/Game2048Manager.h"
#include "model/GameConst.h"
#include "platform/AdSdk.h"
#include "platform/Animator.h"
#include "platform/Input.h"
#include "platform/Random.h"
#include "platform/RectTransform.h"
#include "platform/SpriteManager.h"
#include "services/AdsManager.h"
#include "services/RewardedAdView.h"
#include "tests/reward_flight_probe.h"
#include "tests/ui_screen_fixture.h"
#include "ui/GameView.h"
#include "ui/RewardAnimationView.h"

namespace sl {
namespace {

// A generator seed whose first draw from 0..99 is `r`.
uint64_t SeedDrawing(int r) {
  // Tries seeds in order until one fits. `r` must lie in 0..99, or the loop does not end. The
  // search has already used up the matching draw, so callers must pass the returned seed to
  // InitState again before the code under test draws.
  for (uint64_t seed = 1;; ++seed) {
    Random::InitState(seed);
    if (Random::Range(0, 100) == r) return seed;
  }
}

class GameScreenTest : public test::UIScreenTest {
 protected:
  void TearDown() override {
    // The listener captures this fixture, so it is removed before the fixture goes away. `this` is
    // also the key it was added under.
    GameEvent::OnRewardAnimation.Remove(this);
    UIScreenTest::TearDown();
  }
  // Boots a returning player and starts a game from the menu.
  void StartFromMenu(uint64_t seed = 7) {
    // The boot comes before the subscription. Tests that call this in a loop boot again for each
    // case and count on one recorded entry per animation, so listeners must not pile up.
    BootReturningPlayer(seed);
    GameEvent::OnRewardAnimation.Add(this, [this](std::string sprite, std::string trigger) {
      animations.emplace_back(std::move(sprite), std::move(trigger));
    });
    Tap("UIRoot/Main/BtnPlay");
  }
  // Ends the game as won and waits for the battle's announcement.
  void WinGame() {
    Battle().GameSuccess();
    // The success panel comes some time after the call, so the frames have to run first. A loss
    // needs no such wait: the tests look at its panel right after GameFail.
    Step(91);
  }
  // Looked up on every call instead of being kept, because tests that loop boot the game anew.
  GameView& View() { return *Get("UIRoot/Game").GetComponent<GameView>(); }
  // The cast is unchecked and relies on the local provider being the installed ad agent.
  static LocalAdProvider& Ads() { return *static_cast<LocalAdProvider*>(AdSdk::Agent()); }
  // Watches the offered video to its reward moment and closes it.
  void WatchVideo() {
    Tap("UIRoot/Game/RewardBtn");
    ASSERT_TRUE(Ads().RewardedShown());
    // The extra tenth of a second carries the video past its reward moment despite frame rounding.
    // Closing sooner would count as leaving early and pay nothing.
    StepSeconds(RewardedAdView::kRewardSeconds + 0.1f);
    ASSERT_EQ(Button::ClickPath("Canvas/AdRewarded/BtnClose"), Button::ClickResult::Clicked);
  }
  void CloseInterstitial() {
    ASSERT_EQ(Button::ClickPath("Canvas/AdInterstitial/BtnClose"), Button::ClickResult::Clicked);
  }

  // Pairs of sprite and trigger in the order they were announced. Tests clear the list just before
  // the step they want to observe.
  std::vector<std::pair<std::string, std::string>> animations;
};

TEST_F(GameScreenTest, TheCountdownCountsTheRoundDownToDashesAndTheFightShowsTheBanner) {
  StartFromMenu();
  const int roundTime = GameConst::Instance->GetPlayerRoundTime(1);
  Image& ribbon = Widget<Image>("UIRoot/Game/RoundBanner");
  // Seeded with the text shown before the first step, so the full round time is part of the
  // expected sequence.
  std::vector<std::string> shown{TextOf("UIRoot/Game/CountDown/CountDownText")};
  // Runs one second beyond the round time, which leaves room for the change from "1" to the
  // dashes.
  for (int frame = 0; frame < (roundTime + 1) * kFramesPerSecond; ++frame) {
    Step();
    // shown.back() is still the text from before this step, so the frame on which the dashes
    // appear is checked as well.
    if (shown.back() != "--") {
      EXPECT_FALSE(ribbon.enabled()) << "no banner during the countdown";
    }
    const std::string text = TextOf("UIRoot/Game/CountDown/CountDownText");
    if (text != shown.back()) shown.push_back(text);
  }
  std::vector<std::string> expected;
  // A round time of 3 would give "3", "2", "1", "--". Zero is not shown.
  for (int n = roundTime; n >= 1; --n) expected.push_back(std::to_string(n));
  expected.push_back("--");
  EXPECT_EQ(shown, expected);

  // Soldiers of at least one side are out by now; the first fight names
  // round 1 on the banner, which is seen while its clip plays.
  ASSERT_FALSE(Battle().LiveEnemyDict().empty() && Battle().LivePlayerDict().empty());
  // When the first fight starts depends on the soldiers meeting, so this waits up to 120 frames
  // for the text instead of a fixed time.
  for (int frame = 0; frame < 120 && TextOf("UIRoot/Game/RoundBanner/RoundText").empty(); ++frame) Step();
  EXPECT_EQ(TextOf("UIRoot/Game/RoundBanner/RoundText"), "ROUND1");
  Step(2);
  EXPECT_TRUE(Widget<Animator>("UIRoot/Game/RoundBanner").IsInState("Fight"));
  EXPECT_TRUE(ribbon.enabled());
  EXPECT_TRUE(Widget<Text>("UIRoot/Game/RoundBanner/RoundText").enabled());
  // By now the clip is over, and both the ribbon and its text must have been switched off again.
  StepSeconds(1.6f);
  EXPECT_FALSE(ribbon.enabled());
  EXPECT_FALSE(Widget<Text>("UIRoot/Game/RoundBanner/RoundText").enabled());

  // A later round's fight: no space before the number.
  Battle().Round = 12;
  // Raised directly, without a step: the text is expected to change within the event itself.
  GameEvent::StartFight();
  EXPECT_EQ(TextOf("UIRoot/Game/RoundBanner/RoundText"), "ROUND12");
}

// A loss says why when the panel would not: a full board ends the game with
// the player's base standing. A base that fell, or a win, says nothing more,
// also right after a loss that did.
TEST_F(GameScreenTest, ALossToAFullBoardSaysSoAndOtherResultsDoNot) {
  LocalAdProvider::SetMode(LocalAdProvider::Mode::Ready);
  StartFromMenu();
  const std::string reason = "UIRoot/Game/Fail/FailReasonText";
  enum class End { FullBoard, BaseFallen, Won };
  for (End end : {End::FullBoard, End::BaseFallen, End::FullBoard, End::Won}) {
    SCOPED_TRACE(static_cast<int>(end));
    StepSeconds(0.5f);
    Building& base = *Battle().PlayerBuilding;
    switch (end) {
      case End::FullBoard: {
        Game2048Manager& board = *Game2048Manager::Instance;
        board.ClearGrid();
        for (int x = 0; x < 4; ++x)
          for (int y = 0; y < 4; ++y) board.SpawnGrid(1 + (x + y) % 2, {x, y});
        ASSERT_TRUE(board.IsGameFail());
        Battle().NextRound();
        break;
      }
      case End::BaseFallen: base.OnAttack(base.Hp()); break;
      case End::Won: WinGame(); break;
    }
    ASSERT_TRUE(Active(end == End::Won ? "UIRoot/Game/Success" : "UIRoot/Game/Fail"));
    EXPECT_EQ(Active(reason), end == End::FullBoard);
    if (end == End::FullBoard) {
      EXPECT_GT(base.Hp(), 0);
      EXPECT_EQ(TextOf(reason), GameView::kBoardFullTips);
    }
    StepSeconds(5);
    Tap("UIRoot/Game/ContinueBtn");
    CloseInterstitial();
  }
}

// The ghost game's banner: up as the game starts, gone after its seconds,
// and gone at once when the game ends first.
TEST_F(GameScreenTest, TheGhostBannerShowsAtAGhostGamesStartForAFewSeconds) {
  StartFromMenu();
  const std::string banner = "UIRoot/Game/GhostBanner";
  EXPECT_FALSE(Active(banner)) << "an ordinary game says nothing";
  BattleGameManager::GhostGameStart.Invoke();
  EXPECT_TRUE(Active(banner));
  EXPECT_FALSE(TextOf(banner + "/GhostText").empty());
  StepSeconds(GameView::kGhostBannerSeconds - 0.2f);
  EXPECT_TRUE(Active(banner));
  StepSeconds(0.4f);
  EXPECT_FALSE(Active(banner));
  BattleGameManager::GhostGameStart.Invoke();
  Battle().GameFail();
  EXPECT_FALSE(Active(banner));
  StepSeconds(GameView::kGhostBannerSeconds);
  EXPECT_FALSE(Active(banner));
}

// A whole game won or lost through the battle: the panel, one prize of the
// formula's range paid into the model and shown, the reward animation.
class GameResultTest : public GameScreenTest, public ::testing::WithParamInterface<bool> {};

TEST_P(GameResultTest, TheResultPanelPaysAndShowsTrophiesOrCoins) {
  const bool win = GetParam();
  // Collects which prize kinds came up. Both must occur within the twelve seeds, or one branch of
  // the checks below would have gone untested.
  std::set<bool> kinds;
  for (uint64_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    animations.clear();
    StartFromMenu(seed);
    const GameConst& c = *GameConst::Instance;
    // Taken before the result, because the prize is paid into the model as the panel opens.
    const int trophies = Game().PlayerTrophy(), coins = Game().PlayerCoin();
    AudioPlayer::ClearPlayed();
    if (win)
      WinGame();
    else
      Battle().GameFail();
    const std::string panel = win ? "UIRoot/Game/Success" : "UIRoot/Game/Fail";
    EXPECT_TRUE(Active(panel));
    EXPECT_FALSE(Active(win ? "UIRoot/Game/Fail" : "UIRoot/Game/Success"));
    EXPECT_FALSE(Active("UIRoot/Game/CountDown"));
    EXPECT_TRUE(Shown(UIBoxType::Dim));
    EXPECT_TRUE(Active("UIRoot/Game/ContinueBtn"));
    EXPECT_FALSE(Active("UIRoot/Game/RewardBtn"));  // no video is ready

    const bool trophy = Active(panel + (win ? "/WinTrophy" : "/FailTrophy"));
    EXPECT_NE(trophy, Active(panel + (win ? "/WinCoin" : "/FailCoin")));
    kinds.insert(trophy);
    // The visible picture tells which counter to compare, and the difference is the amount paid.
    // The other counter must not have moved, and the text must show the same amount.
    const int paid = trophy ? Game().PlayerTrophy() - trophies : Game().PlayerCoin() - coins;
    EXPECT_EQ(trophy ? Game().PlayerCoin() : Game().PlayerTrophy(), trophy ? coins : trophies);
    EXPECT_EQ(TextOf(panel + (win ? "/WinPrizeText" : "/FailPrizeText")), "+" + std::to_string(paid));
    // A win pays from five below the centre up to four above it: a centre of 20 allows 15 to 24. A
    // loss pays at least 1 and stays below its constant, so a constant of 10 allows 1 to 9.
    const int centre = trophy ? c.WinTrophy : c.WinCoin;
    if (win) {
      EXPECT_GE(paid, centre - 5);
      EXPECT_LT(paid, centre + 5);
    } else {
      EXPECT_GE(paid, 1);
      EXPECT_LT(paid, trophy ? c.FailTrophy : c.FailCoin);
    }
    ASSERT_EQ(animations.size(), 1u);
    EXPECT_EQ(animations[0].first, trophy ? GameView::kTrophySprite : GameView::kCoinSprite);
    EXPECT_EQ(animations[0].second, win ? "win" : "fail");
    EXPECT_EQ(Played("Prize"), 1);
    // The trigger was set during the result, but the animator needs a frame to enter the state.
    Step();
    EXPECT_TRUE(Widget<Animator>("UIRoot/RewardAnimation").IsInState(win ? "Win" : "Fail"));
    // Still shown after a while: no offer means no timer.
    StepSeconds(6);
    EXPECT_FALSE(Active("UIRoot/Game/RewardBtn"));
  }
  EXPECT_EQ(kinds.size(), 2u) << "twelve results all paid the same kind";
}

// The lambda names the two runs Win and Loss in the test output in place of a bare index.
INSTANTIATE_TEST_SUITE_P(WinAndLoss, GameResultTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Win" : "Loss"; });

// The prize's icons leave its picture on the panel and fly to the heads-up
// counter it adds to, never covering the amount ("+18") on their way.
TEST_F(GameScreenTest, ResultIconsFlyFromThePrizeToItsCounterClearOfTheAmount) {
  StartFromMenu();
  auto rectOf = [this](const std::string& path) { return Widget<RectTransform>(path).WorldRect(); };
  const auto& icons = Widget<RewardAnimationView>("UIRoot/RewardAnimation").AnimationImage;
  for (bool win : {true, false}) {
    // The two extreme draws land on either side of kTrophyPrizeChance, so each result is seen once
    // with trophies and once with coins.
    for (int draw : {0, 99}) {
      const bool trophy = draw < GameView::kTrophyPrizeChance;
      SCOPED_TRACE(testing::Message() << (win ? "win, " : "loss, ") << (trophy ? "trophies" : "coins"));
      // Seeded right before the event because the first draw of the result picks the prize kind.
      // Any draw in between would shift it.
      Random::InitState(SeedDrawing(draw));
      // The events are raised directly, not through the battle, which lets four results follow one
      // another in a single game without waiting for the announcement.
      if (win)
        GameEvent::GameSuccess();
      else
        GameEvent::GameFail();
      const std::string panel = win ? "UIRoot/Game/Success/" : "UIRoot/Game/Fail/";
      // The pieces join to paths such as UIRoot/Game/Success/WinTrophy or
      // UIRoot/Game/Fail/FailCoin.
      const Rect picture = rectOf(panel + (win ? "Win" : "Fail") + (trophy ? "Trophy" : "Coin"));
      const Rect amount = rectOf(panel + (win ? "WinPrizeText" : "FailPrizeText"));
      const Rect counter = rectOf(trophy ? "UIRoot/Hud/BtnTrophy/Icon" : "UIRoot/Hud/Coin/Icon");
      const test::FlightTrace t = test::TraceFlight(icons, amount, 2 * kFramesPerSecond, [this] { Step(); });
      test::ExpectFlight(t, icons.size(), picture, counter);
      for (Image* icon : icons) EXPECT_FALSE(icon->enabled()) << "the icons are gone once they landed";
    }
  }
}

TEST_F(GameScreenTest, SevenResultsInTenPayTrophies) {
  StartFromMenu();
  struct Case {
    // Draws 69 and 70 pin the boundary: 0 to 69 pay trophies, 70 to 99 pay coins. The same split
    // holds for wins and losses.
    int draw;
    bool trophy;
  } cases[] = {{0, true}, {69, true}, {70, false}, {99, false}};
  for (const Case& c : cases) {
    for (bool win : {true, false}) {
      SCOPED_TRACE(testing::Message() << "draw " << c.draw << (win ? " win" : " loss"));
      const int trophies = Game().PlayerTrophy(), coins = Game().PlayerCoin();
      Random::InitState(SeedDrawing(c.draw));
      if (win)
        GameEvent::GameSuccess();
      else
        GameEvent::GameFail();
      // The last word is the start of the picture's name, so adding "Trophy" gives
      // UIRoot/Game/Success/WinTrophy.
      const std::string panel = win ? "UIRoot/Game/Success/Win" : "UIRoot/Game/Fail/Fail";
      EXPECT_EQ(Active(panel + "Trophy"), c.trophy);
      EXPECT_EQ(Active(panel + "Coin"), !c.trophy);
      EXPECT_EQ(Game().PlayerTrophy() > trophies, c.trophy);
      EXPECT_EQ(Game().PlayerCoin() > coins, !c.trophy);
      // Shows the screen afresh before the next result, so a panel left open by this one is not
      // mistaken for the next.
      UI().ShowBox(UIBoxType::Game);
    }
  }
}

TEST_F(GameScreenTest, TheVideoOfferFollowsTheDrawAndNeverOffersAMapWhenAllAreUnlocked) {
  // Set before the result, since the offer is made as the panel opens and depends on a video being
  // ready.
  LocalAdProvider::SetMode(LocalAdProvider::Mode::Ready);
  StartFromMenu();
  Battle().GameFail();
  ASSERT_TRUE(Active("UIRoot/Game/RewardBtn"));
  // The draws sit at both ends of each band: 0 to 29 trophies, 30 to 59 coins, 60 to 89 a heart,
  // 90 to 99 a map. With no locked map left the last band falls back to trophies, while the others
  // keep their meaning. The rows with all maps unlocked come last because the loop does not lock
  // maps again.
  struct Case {
    int draw;
    bool allMapsUnlocked;
    RewardType type;
    const char* label;
    const char* sprite;
  } cases[] = {
      {0, false, RewardType::Trophy, "+20", GameView::kTrophySprite},
      {29, false, RewardType::Trophy, "+20", GameView::kTrophySprite},
      {30, false, RewardType::Coin, "+20", GameView::kCoinSprite},
      {59, false, RewardType::Coin, "+20", GameView::kCoinSprite},
      {60, false, RewardType::Hp, "+50", GameView::kHeartSprite},
      {89, false, RewardType::Hp, "+50", GameView::kHeartSprite},
      {90, false, RewardType::Map, "+1", GameView::kMapSprite},
      {99, false, RewardType::Map, "+1", GameView::kMapSprite},
      {90, true, RewardType::Trophy, "+20", GameView::kTrophySprite},
      {99, true, RewardType::Trophy, "+20", GameView::kTrophySprite},
      {60, true, RewardType::Hp, "+50", GameView::kHeartSprite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "draw " << c.draw << (c.allMapsUnlocked ? ", all maps unlocked" : ""));
    // LockMapIndex gives -1 once no locked map is left, which ends the loop.
    if (c.allMapsUnlocked)
      while (Game().LockMapIndex() != -1) Game().UnlockMap(Game().LockMapIndex());
    Random::InitState(SeedDrawing(c.draw));
    // Called directly to draw a new offer on the open panel, so one loss serves all rows.
    View().InitRewardBtn();
    EXPECT_EQ(View().OfferedRewardType(), c.type);
    EXPECT_EQ(TextOf("UIRoot/Game/RewardBtn/RewardCountText"), c.label);
    const Sprite* icon = SpriteManager::Instance().GetSprite("GUI", c.sprite);
    // Without this check a missing sprite would compare equal to an image that has none.
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(Widget<Image>("UIRoot/Game/RewardBtn/RewardAdsImage").sprite(), icon);
    EXPECT_TRUE(Active("UIRoot/Game/RewardBtn"));
    EXPECT_FALSE(Active("UIRoot/Game/ContinueBtn"));
  }
}

TEST_F(GameScreenTest, AnOfferHoldsTheContinueButtonBackForFiveSeconds) {
  LocalAdProvider::SetMode(LocalAdProvider::Mode::Ready);
  StartFromMenu();
  Battle().GameFail();
  EXPECT_TRUE(Active("UIRoot/Game/RewardBtn"));
  EXPECT_FALSE(Active("UIRoot/Game/ContinueBtn"));
  // Stops one frame short of five seconds, and the single step after it must bring the button. At
  // 60 frames per second that is 299 frames and then the 300th, so a timer one frame too fast
  // fails.
  Step(5 * kFramesPerSecond - 1);
  EXPECT_FALSE(Active("UIRoot/Game/ContinueBtn"));
  Step();
  EXPECT_TRUE(Active("UIRoot/Game/ContinueBtn"));
  EXPECT_TRUE(Active("UIRoot/Game/RewardBtn"));  // both are offered now
  // The timer ends once it has shown the button; it does not run again while the offer stays open.
  EXPECT_FALSE(View().GameOverTimerRunning());
}

// What a watched video pays, by the offer: the animation comes before the
// payment, a map opens the map reward screen instead.
TEST_F(GameScreenTest, AWatchedVideoPaysItsOffer) {
  struct Case {
    int draw;
    RewardType type;
  } cases[] = {{0, RewardType::Trophy}, {30, RewardType::Coin}, {60, RewardType::Hp}, {90, RewardType::Map}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    LocalAdProvider::SetMode(LocalAdProvider::Mode::Ready);
    StartFromMenu();
    Battle().GameFail();
    Random::InitState(SeedDrawing(c.draw));
    View().InitRewardBtn();
    ASSERT_EQ(View().OfferedRewardType(), c.type);
    const std::string label = TextOf("UIRoot/Game/RewardBtn/RewardCountText");
    animations.clear();
    const int trophies = Game().PlayerTrophy(), coins = Game().PlayerCoin(), level = Game().PlayerLevel();
    int trophiesAtAnimation = -1;
    GameEvent::OnRewardAnimation.Add(&trophiesAtAnimation,
                                     [&](std::string, std::string) { trophiesAtAnimation = Game().PlayerTrophy(); });
    WatchVideo();
    GameEvent::OnRewardAnimation.Remove(&trophiesAtAnimation);

    EXPECT_TRUE(View().AdsPlayed());
    EXPECT_TRUE(Active("UIRoot/Game/ContinueBtn"));
    EXPECT_FALSE(Active("UIRoot/Game/RewardBtn"));
    EXPECT_EQ(Game().PlayerTrophy(), trophies + (c.type == RewardType::Trophy ? 20 : 0));
    EXPECT_EQ(Game().PlayerCoin(), coins + (c.type == RewardType::Coin ? 20 : 0));
    EXPECT_EQ(Game().PlayerLevel(), level + (c.type == RewardType::Hp ? 1 : 0));
    switch (c.type) {
      case RewardType::Trophy:
        ASSERT_EQ(animations.size(), 1u);
        EXPECT_EQ(animations[0], std::make_pair(std::string(GameView::kTrophySprite), std::string("win")));
        EXPECT_EQ(trophiesAtAnimation, trophies);
        break;
      case RewardType::Coin:
        ASSERT_EQ(animations.size(), 1u);
        EXPECT_EQ(animations[0], std::make_pair(std::string(GameView::kCoinSprite), std::string("win")));
        break;
      case RewardType::Hp: {
        ASSERT_EQ(animations.size(), 1u);
        EXPECT_EQ(animations[0], std::make_pair(std::string(GameView::kHeartSprite), std::string("win")));
        // The offer keeps its word: the level adds what its label promises to the base.
        const GameConst& balance = *GameConst::Instance;
        EXPECT_EQ("+" + std::to_string(balance.GetPlayerHp(level + 1) - balance.GetPlayerHp(level)), label);
        break;
      }
      case RewardType::Map:
        EXPECT_TRUE(animations.empty());
        EXPECT_FALSE(Game().IsMapLock(1));
        EXPECT_EQ(Game().MapIndex(), 1);
        EXPECT_TRUE(Shown(UIBoxType::MapReward));
        break;
    }
  }
}

TEST_F(GameScreenTest, AVideoClosedEarlyPaysNothingAndItsTimerNeverFires) {
  LocalAdProvider::SetMode(LocalAdProvider::Mode::Ready);
  StartFromMenu();
  Battle().GameFail();
  const int trophies = Game().PlayerTrophy(), coins = Game().PlayerCoin(), level = Game().PlayerLevel();
  animations.clear();
  Tap("UIRoot/Game/RewardBtn");
  // Long enough for the video to be running, but short of its reward moment.
  StepSeconds(1);
  ASSERT_EQ(Button::ClickPath("Canvas/AdRewarded/BtnClose"), Button::ClickResult::Clicked);
  EXPECT_TRUE(Active("UIRoot/Game/ContinueBtn"));
  EXPECT_FALSE(Active("UIRoot/Game/RewardBtn"));
  // Closing the video shows the continue button at once, so the five-second timer has nothing left
  // to do and must be stopped.
  EXPECT_FALSE(View().GameOverTimerRunning());
  EXPECT_EQ(Game().PlayerTrophy(), trophies);
  EXPECT_EQ(Game().PlayerCoin(), coins);
  EXPECT_EQ(Game().PlayerLevel(), level);
  EXPECT_TRUE(animations.empty());

  // The next game starts at once, with no interstitial after a video, and
  // no stale timer brings the continue button back during it.
  Tap("UIRoot/Game/ContinueBtn");
  EXPECT_FALSE(Ads().InterstitialShown());
  EXPECT_FALSE(Battle().GamePause);
  // Longer than the five seconds of the offer timer, so a timer that survived would have fired by
  // now.
  StepSeconds(6);
  EXPECT_FALSE(Active("UIRoot/Game/ContinueBtn"));
}

TEST_F(GameScreenTest, ContinuingWithoutAVideoShowsOneInterstitialPerResult) {
  LocalAdProvider::SetMode(LocalAdProvider::Mode::Ready);
  StartFromMenu();
  const int roundTime = GameConst::Instance->GetPlayerRoundTime(1);
  // Two results in one game show that the flag for an ad already played is cleared in between. If
  // it stayed set, the second continue would show no interstitial.
  for (int result = 0; result < 2; ++result) {
    SCOPED_TRACE(result);
    Battle().GameFail();
    // The offer holds the continue button back for this long, and the video is left unwatched.
    StepSeconds(5);
    ASSERT_TRUE(Active("UIRoot/Game/ContinueBtn"));
    AudioPlayer::ClearPlayed();
    const int played = Game().PlayCount();
    Tap("UIRoot/Game/ContinueBtn");
    EXPECT_TRUE(Ads().InterstitialShown());
    EXPECT_TRUE(View().AdsPlayed());
    EXPECT_EQ(Played("Button"), 1);
    // The next game is on, on the same screen.
    EXPECT_TRUE(Shown(UIBoxType::Game));
    EXPECT_FALSE(Shown(UIBoxType::Dim));
    EXPECT_FALSE(Active("UIRoot/Game/Fail"));
    EXPECT_FALSE(Active("UIRoot/Game/ContinueBtn"));
    EXPECT_FALSE(Active("UIRoot/Game/RewardBtn"));
    EXPECT_TRUE(Active("UIRoot/Game/CountDown"));
    EXPECT_EQ(TextOf("UIRoot/Game/CountDown/CountDownText"), std::to_string(roundTime));
    EXPECT_EQ(Game().PlayCount(), played + 1);
    EXPECT_FALSE(Battle().GamePause);
    // An open interstitial holds the game, so without closing it the second pass would stand
    // still.
    CloseInterstitial();
  }
}

// A full-screen ad suspends the game as it would suspend the app on a phone:
// the interstitial shown on continue holds the next game's countdown and
// spawns until it closes, and then the round goes on from where it was.
TEST_F(GameScreenTest, TheInterstitialHoldsTheNextGameUntilItCloses) {
  LocalAdProvider::SetMode(LocalAdProvider::Mode::Ready);
  StartFromMenu();
  const int roundTime = GameConst::Instance->GetPlayerRoundTime(1);
  Battle().GameFail();
  StepSeconds(5);
  Tap("UIRoot/Game/ContinueBtn");
  ASSERT_TRUE(Ads().InterstitialShown());
  // Time enough for the countdown to move and enemies to appear if the ad did not hold the game.
  StepSeconds(8);
  EXPECT_EQ(TextOf("UIRoot/Game/CountDown/CountDownText"), std::to_string(roundTime));
  EXPECT_EQ(Battle().CountDownTimer(), roundTime);
  EXPECT_TRUE(Battle().LiveEnemyDict().empty()) << "nobody spawns under the ad";
  EXPECT_EQ(Battle().EnemySpawnCounter(), 0);
  CloseInterstitial();
  // A second plus a small margin for rounding, so the countdown drops by exactly one. From 10 it
  // must read 9; time counted under the ad would make it lower.
  StepSeconds(1.05f);
  EXPECT_EQ(Battle().CountDownTimer(), roundTime - 1) << "the round goes on after the ad";
}

// An ad over a fight holds the soldiers where they stand, hits included.
TEST_F(GameScreenTest, AFullScreenAdHoldsTheSoldiersUntilItCloses) {
  LocalAdProvider::SetMode(LocalAdProvider::Mode::Ready);
  StartFromMenu();
  StepSeconds(0.5f);
  // Puts soldiers on both sides, so that there is movement and fighting to hold.
  for (int i = 0; i < 3; ++i) {
    Battle().SpawnEnemy(3);
    Battle().SpawnPlayer(5);
  }
  // Runs out the rest of the countdown and a little more, so the ad opens while the round is being
  // fought.
  StepSeconds(static_cast<float>(Battle().CountDownTimer()) + 1.5f);
  ASSERT_FALSE(Battle().CountDownEnable());
  ASSERT_FALSE(Battle().LiveEnemyDict().empty());
  // Takes position and hit points of the living on both sides. A step, a hit, a death or a new
  // soldier would each make two snapshots differ.
  auto snapshot = [] {
    std::vector<std::pair<Vector3, int>> all;
    for (const auto* table : {&Battle().LivePlayerDict(), &Battle().LiveEnemyDict()})
      for (const auto& entry : *table) all.emplace_back(entry.second->transform().position(), entry.second->HP());
    return all;
  };
  // Started through the manager, because the game screen makes its offer on a result and none is
  // open during a fight.
  AdsManager::Instance().PlayRewardAds(RewardType::Coin);
  ASSERT_TRUE(Ads().RewardedShown());
  const auto before = snapshot();
  StepSeconds(3);
  // Compared exactly, without a tolerance: under the ad not even a small drift is allowed.
  EXPECT_EQ(snapshot(), before) << "the soldiers moved or fought under the ad";
  ASSERT_EQ(Button::ClickPath("Canvas/AdRewarded/BtnClose"), Button::ClickResult::Clicked);
  StepSeconds(0.5f);
  // Guards against a vacuous pass: had the soldiers been standing still anyway, the check under
  // the ad would prove nothing.
  EXPECT_NE(snapshot(), before) << "the fight goes on after the ad";
}

TEST_F(GameScreenTest, LeavingTheResultForTheMapStopsTheOfferAndTheNextShowResets) {
  LocalAdProvider::SetMode(LocalAdProvider::Mode::Ready);
  StartFromMenu();
  WinGame();
  ASSERT_TRUE(Active("UIRoot/Game/RewardBtn"));
  // The timer has to be running here, or finding it stopped after leaving would say nothing.
  ASSERT_TRUE(View().GameOverTimerRunning());
  Tap("UIRoot/Hud/BtnMap");
  EXPECT_FALSE(Shown(UIBoxType::Game));
  EXPECT_FALSE(View().GameOverTimerRunning());
  StepSeconds(6);
  // Reads the button's own flag, since the screen around it is hidden and could mask a button that
  // a late timer had switched on.
  EXPECT_FALSE(Get("UIRoot/Game/ContinueBtn").activeSelf());

  // A second tap on the map button leads back to the main menu, where the next game starts.
  Tap("UIRoot/Hud/BtnMap");
  Tap("UIRoot/Main/BtnPlay");
  EXPECT_TRUE(Shown(UIBoxType::Game));
  // The result was left without continuing, so this new show of the screen has to put away the old
  // panel, both buttons and the dimming, and bring the countdown back.
  EXPECT_FALSE(Active("UIRoot/Game/Success"));
  EXPECT_FALSE(Active("UIRoot/Game/RewardBtn"));
  EXPECT_FALSE(Active("UIRoot/Game/ContinueBtn"));
  EXPECT_TRUE(Active("UIRoot/Game/CountDown"));
  EXPECT_FALSE(Shown(UIBoxType::Dim));
}

// A finger still swiping the board when the result comes up: the video button
// appears under it, and only a press that begins on the button once the
// player could have seen it opens the video.
TEST_F(GameScreenTest, OnlyAPressThatBeganOnTheShownVideoButtonOpensTheVideo) {
  struct Case {
    const char* what;
    bool downBeforeShown;  // the finger is on the board before the button shows
    float secondsAfterShown;  // when the press (or the rest of the swipe) comes
    bool opens;
  } cases[] = {
      {"a swipe that began on the board and ends on the button", true, 0.5f, false},
      {"a press the moment the button appears", false, 0, false},
      {"a press a frame after the button appears", false, 1.0f / 60, false},
      {"a tap once the button has been there a while", false, 0.5f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LocalAdProvider::SetMode(LocalAdProvider::Mode::Ready);
    StartFromMenu();
    StepSeconds(1);
    const Vector2 at = Get("UIRoot/Game/RewardBtn").GetComponent<RectTransform>()->WorldCenter();
    if (c.downBeforeShown) {
      Input::InjectPointerDown(at + Vector2{0, -60});
      Step();
    }
    Battle().GameFail();
    ASSERT_TRUE(Active("UIRoot/Game/RewardBtn"));
    StepSeconds(c.secondsAfterShown);
    if (!c.downBeforeShown) Input::InjectPointerDown(at);
    Input::InjectPointerMove(at + Vector2{20, 0});
    Step();
    Input::InjectPointerUp(at + Vector2{40, 0});
    Step();
    EXPECT_EQ(Ads().RewardedShown(), c.opens);
  }
}

}  // namespace
}  // namespace sl
