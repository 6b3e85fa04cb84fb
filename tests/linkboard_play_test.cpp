// Games on the link board in the booted game: the board choice on the
// settings screen and when it counts, the battle driving the link board
// (start, input only during a countdown, the fight waiting for falls and
// particles, no jam, the end of a game), the swipe board untouched by it, a
// scripted session that chooses "Link" and plays a whole game, and the bot
// on the command line.
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/AutoPlayer.h"
#include "app/ScriptRunner.h"
#include "board/BasicBlock.h"
#include "board/Game2048Manager.h"
#include "core/PlayerPrefManager.h"
#include "linkboard/BoardChoice.h"
#include "linkboard/LinkBlock.h"
#include "linkboard/LinkGameManager.h"
#include "platform/Input.h"
#include "platform/RectTransform.h"
#include "tests/ui_screen_fixture.h"

namespace sl::test {
namespace {

class LinkPlayTest : public UIScreenTest {
 protected:
  static LinkGameManager& Link() { return *LinkGameManager::Instance; }
  static Game2048Manager& Swipe() { return *Game2048Manager::Instance; }

  // A returning player's game from the menu's play button, the board started.
  void PlayFromMenu() {
    Tap("UIRoot/Main/BtnPlay");
    Step(8);
    ASSERT_FALSE(Battle().GamePause);
  }
  void ChooseInSettings(const char* button) {
    Tap("UIRoot/Main/BtnSetting");
    Tap(std::string("UIRoot/Setting/Panel/BoardRow/") + button);
    Tap("UIRoot/Setting/Panel/BtnClose");
    Step();
  }
  static Vector2 At(Vector2Int cell) {
    const Vector3 p = Link().GridToPosition(cell);
    return {p.x, p.y};
  }
  // Presses, moves and releases through the cells, a frame each.
  void Drag(const std::vector<Vector2Int>& cells) {
    Input::InjectPointerDown(At(cells.front()));
    Step();
    for (size_t i = 1; i < cells.size(); ++i) {
      Input::InjectPointerMove(At(cells[i]));
      Step();
    }
    Input::InjectPointerUp(At(cells.back()));
    Step();
  }
  void StepUntil(const std::function<bool()>& done, int maxFrames) {
    for (int i = 0; i < maxFrames && !done(); ++i) Step();
  }
};

TEST_F(LinkPlayTest, TheSettingsOfferBothBoardsAndKeepTheChoice) {
  ASSERT_NO_FATAL_FAILURE(BootReturningPlayer());
  Tap("UIRoot/Main/BtnSetting");
  EXPECT_EQ(TextOf("UIRoot/Setting/Panel/BoardRow/BtnSwipe/Label"), "Swipe");
  EXPECT_EQ(TextOf("UIRoot/Setting/Panel/BoardRow/BtnLink/Label"), "Link");
  // One two-way control: its lit part sits behind the chosen half. Swipe by default.
  auto lit = [this] {
    const Vector2 at = Widget<RectTransform>("UIRoot/Setting/Panel/BoardRow/Highlight").anchoredPosition();
    return at == Widget<RectTransform>("UIRoot/Setting/Panel/BoardRow/BtnLink").anchoredPosition()    ? "Link"
           : at == Widget<RectTransform>("UIRoot/Setting/Panel/BoardRow/BtnSwipe").anchoredPosition() ? "Swipe"
                                                                                                       : "neither";
  };
  EXPECT_STREQ(lit(), "Swipe");
  AudioPlayer::ClearPlayed();
  Tap("UIRoot/Setting/Panel/BoardRow/BtnLink");
  EXPECT_EQ(Played("Button"), 1);
  EXPECT_STREQ(lit(), "Link");
  EXPECT_EQ(PlayerPrefManager::Instance().GetString(BoardChoice::BoardTypeKey, ""), "Link");

  // Kept across a restart and shown when the screen opens again.
  ASSERT_NO_FATAL_FAILURE(Boot());
  EXPECT_TRUE(BoardChoice::IsLink());
  Tap("UIRoot/Main/BtnSetting");
  EXPECT_STREQ(lit(), "Link");
  Tap("UIRoot/Setting/Panel/BoardRow/BtnSwipe");
  EXPECT_STREQ(lit(), "Swipe");
  EXPECT_FALSE(BoardChoice::IsLink());

  // A stored value that is neither reads as the swipe board.
  PlayerPrefManager::Instance().SaveString(BoardChoice::BoardTypeKey, "Diagonal");
  EXPECT_FALSE(BoardChoice::IsLink());
}

TEST_F(LinkPlayTest, TheChoiceCountsFromTheNextGameOn) {
  ASSERT_NO_FATAL_FAILURE(BootReturningPlayer());
  ASSERT_NO_FATAL_FAILURE(PlayFromMenu());
  EXPECT_FALSE(Battle().LinkBoardGame());
  BoardChoice::SetLink(true);  // as if chosen while this game runs
  Step(30);
  EXPECT_FALSE(Link().GameOn);
  EXPECT_EQ(Link().GridBlockCount(), 0);
  EXPECT_TRUE(Swipe().Container->activeSelf());
  Battle().GameFail();
  StepSeconds(3);

  Battle().StartGame();
  EXPECT_TRUE(Battle().LinkBoardGame());
  Step(5);
  EXPECT_FALSE(Link().GameOn);  // the board starts 0.1 s after the game
  Step(1);
  EXPECT_TRUE(Link().GameOn);
  EXPECT_EQ(Link().GridBlockCount(), Link().GridSize.x * Link().GridSize.y);
  EXPECT_TRUE(Link().Background->activeSelf());
  EXPECT_FALSE(Swipe().Container->activeSelf());
  EXPECT_TRUE(Swipe().GamePause);
}

TEST_F(LinkPlayTest, TheLinkBoardTakesInputOnlyDuringTheCountdownAndTheFightWaitsForItsParticles) {
  ASSERT_NO_FATAL_FAILURE(BootReturningPlayer());
  ChooseInSettings("BtnLink");
  ASSERT_NO_FATAL_FAILURE(PlayFromMenu());
  ASSERT_TRUE(Link().GameOn);
  int fights = 0;
  GameEvent::StartFight.Add(this, [&] { ++fights; });

  // A pair of 3s, merged in the last moments of the countdown.
  StepUntil([] { return Battle().CountDownTimer() == 1; }, 60 * 60);
  Step(48);
  Link().GetBlock({0, 0})->Initialize(3, {0, 0});
  Link().GetBlock({1, 0})->Initialize(3, {1, 0});
  Drag({{0, 0}, {1, 0}});
  ASSERT_EQ(Link().FlyingParticleCount(), 1);
  const size_t soldiers = Battle().LivePlayerDict().size();
  StepUntil([] { return !Battle().CountDownEnable(); }, 60);
  ASSERT_FALSE(Battle().CountDownEnable());
  EXPECT_FALSE(Link().GameOn);
  EXPECT_EQ(fights, 0);  // the particle still owes its soldier

  StepUntil([&] { return fights > 0; }, 60);
  EXPECT_EQ(fights, 1);
  EXPECT_EQ(Link().FlyingParticleCount(), 0);
  EXPECT_EQ(Battle().LivePlayerDict().size(), soldiers + 1);

  // During the fight a tap removes nothing.
  const int tiles = Link().GridBlockCount();
  Drag({{2, 2}});
  EXPECT_EQ(Link().GridBlockCount(), tiles);
  // The next countdown gives the board back its input.
  StepUntil([] { return Battle().CountDownEnable() || Battle().GamePause; }, 120 * 60);
  if (!Battle().GamePause) {
    EXPECT_TRUE(Link().GameOn);
    Drag({{2, 2}});
    EXPECT_EQ(Link().GridBlockCount(), tiles - 1);
  }
  GameEvent::StartFight.Remove(this);
}

TEST_F(LinkPlayTest, AJammedSwipeBoardDoesNotEndALinkGameAndTheGameEndClearsTheLinkBoard) {
  ASSERT_NO_FATAL_FAILURE(BootReturningPlayer());
  // A full swipe board without a move, saved as the layout of the next swipe game.
  Swipe().ClearGrid();
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 4; ++y) Swipe().SpawnGrid(1 + (x + y) % 2, {x, y});
  ASSERT_TRUE(Swipe().IsGameFail());
  BoardChoice::SetLink(true);
  ASSERT_NO_FATAL_FAILURE(PlayFromMenu());
  ASSERT_TRUE(Battle().LinkBoardGame());

  StepUntil([] { return Battle().Round >= 2 || Battle().GamePause; }, 180 * 60);
  EXPECT_FALSE(Battle().GamePause) << "a round's end tested the swipe board";
  EXPECT_GE(Battle().Round, 2);
  EXPECT_TRUE(Swipe().IsGameFail());  // untouched

  Battle().GameSuccess();
  EXPECT_FALSE(Link().GameOn);
  EXPECT_EQ(Link().GridBlockCount(), 0);
  EXPECT_FALSE(Link().Background->activeSelf());
  Step(60);
  for (const LinkBlock* b : Link().LinkBlockPool()) EXPECT_FALSE(b->isUsing());
  EXPECT_EQ(Link().GridBlockCount(), 0);
}

TEST_F(LinkPlayTest, OnTheSwipeBoardTheLinkBoardStaysDormant) {
  ASSERT_NO_FATAL_FAILURE(BootReturningPlayer());
  ASSERT_NO_FATAL_FAILURE(PlayFromMenu());
  EXPECT_FALSE(Battle().LinkBoardGame());
  StepSeconds(2);
  EXPECT_FALSE(Link().GameOn);
  EXPECT_TRUE(Link().LinkBlockPool().empty());
  EXPECT_FALSE(Link().Background->activeSelf());
  Battle().PauseGame(true);
  Battle().PauseGame(false);
  EXPECT_FALSE(Link().GameOn);
  EXPECT_FALSE(Swipe().GamePause);
}

TEST_F(LinkPlayTest, AScriptedSessionChoosesLinkAndPlaysAWholeGame) {
  ASSERT_NO_FATAL_FAILURE(BootReturningPlayer());
  std::ostringstream out;
  ScriptRunner runner(*app, out);
  std::string error;
  ASSERT_TRUE(runner.Run("tap UIRoot/Main/BtnSetting\n"
                         "tap UIRoot/Setting/Panel/BoardRow/BtnLink\n"
                         "tap UIRoot/Setting/Panel/BtnClose\n"
                         "tap UIRoot/Main/BtnPlay\n"
                         "wait 0.5\n",
                         error))
      << error;
  bool ended = false;
  GameEvent::GameSuccess.Add(this, [&] { ended = true; });
  GameEvent::GameFail.Add(this, [&] { ended = true; });
  int merges = 0;
  for (int i = 0; i < 20000 && !ended; ++i) {
    std::string command = "wait 0.25";
    if (Battle().CountDownEnable() && Link().IsLinkEnable()) {
      AutoPlayer::LinkGrid grid(5, std::vector<int>(5, 0));
      for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 5; ++y)
          if (LinkBlock* b = Link().GetBlock({x, y})) grid[static_cast<size_t>(x)][static_cast<size_t>(y)] = b->Number();
      std::vector<Vector2Int> chain = AutoPlayer::ChooseChain(grid);
      if (!chain.empty()) {
        command = "drag";
        for (Vector2Int c : chain) {
          const Vector2 p = At(c);
          command += " " + std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y));
        }
        merges += chain.size() > 1;
      }
    }
    ASSERT_TRUE(runner.Run(command, error)) << command << ": " << error;
  }
  ASSERT_TRUE(ended);
  EXPECT_GT(merges, 0);
  ASSERT_TRUE(runner.Run("wait 3\ndump\n", error)) << error;
  const nlohmann::json dump = nlohmann::json::parse(out.str());
  EXPECT_EQ(dump["board"], "Link");
  EXPECT_EQ(dump["playing"], false);
  EXPECT_TRUE(dump["linkGrid"].empty());
  EXPECT_GE(Game().PlayCount(), 1);
  GameEvent::GameSuccess.Remove(this);
  GameEvent::GameFail.Remove(this);

  // Bad drags stop the script with their reason.
  for (const char* bad : {"drag", "drag hold", "drag 10;20", "drag 10,20 800,20", "drag 10,x"}) {
    EXPECT_FALSE(runner.Run(bad, error)) << bad;
    EXPECT_NE(error.find("drag"), std::string::npos) << error;
  }
}

TEST_F(LinkPlayTest, AScriptedDragThatHoldsLeavesTheChainLinkedUntilTheFingerLifts) {
  ASSERT_NO_FATAL_FAILURE(BootReturningPlayer());
  ChooseInSettings("BtnLink");
  ASSERT_NO_FATAL_FAILURE(PlayFromMenu());
  StepUntil([] { return Link().IsAtRest(); }, 120);
  Step(30);
  for (Vector2Int cell : {Vector2Int{0, 0}, Vector2Int{1, 0}}) Link().GetBlock(cell)->Initialize(3, cell);
  auto point = [](Vector2Int cell) {
    const Vector2 p = At(cell);
    return std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y));
  };
  const std::string drag = "drag " + point({0, 0}) + " " + point({1, 0});
  std::ostringstream out;
  ScriptRunner runner(*app, out);
  std::string error;
  ASSERT_TRUE(runner.Run(drag + " hold\nwait 0.5\n", error)) << error;
  EXPECT_TRUE(Link().IsMouseDown);
  EXPECT_TRUE(Link().GetBlock({1, 0})->IsLink);
  EXPECT_EQ(Link().GetBlock({1, 0})->Number(), 3);
  ASSERT_TRUE(runner.Run(drag + "\n", error)) << error;
  EXPECT_FALSE(Link().IsMouseDown);
  EXPECT_EQ(Link().GetBlock({1, 0})->Number(), 4) << "the pair merged into the last tile";
}

TEST(LinkBotTest, TheBotFindsTheLongestChainOrTapsTheLowestTile) {
  // [x][y]: column x from the left, row y from the bottom.
  AutoPlayer::LinkGrid g = {{1, 2, 3}, {1, 3, 2}, {1, 1, 4}};
  std::vector<Vector2Int> chain = AutoPlayer::ChooseChain(g);
  ASSERT_EQ(chain.size(), 4u);  // the four 1s in an L
  for (size_t i = 1; i < chain.size(); ++i) {
    const Vector2Int d = chain[i] - chain[i - 1];
    EXPECT_EQ(std::abs(d.x) + std::abs(d.y), 1);
    EXPECT_EQ(g[static_cast<size_t>(chain[i].x)][static_cast<size_t>(chain[i].y)], 1);
  }
  AutoPlayer::LinkGrid none = {{2, 1}, {3, 4}};
  chain = AutoPlayer::ChooseChain(none);
  ASSERT_EQ(chain.size(), 1u);
  EXPECT_EQ(chain[0], (Vector2Int{0, 1}));
  EXPECT_TRUE(AutoPlayer::ChooseChain({}).empty());
}

test::ShellResult Launch(const std::string& args) {
  return test::RunShell(std::string(SWIPELEGION_BINARY) + " " + args + " 2>&1");
}

TEST(LinkBotTest, TwentyBotGamesOnTheLinkBoardFinish) {
  TempDir dir;
  test::ShellResult r = Launch("--headless --autoplay 20 --board link --seed 3 --data-dir " + dir.path());
  ASSERT_EQ(r.code, 0) << r.out;
  std::istringstream in(r.out);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 21u) << r.out;
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(lines[static_cast<size_t>(i)].rfind("game " + std::to_string(i + 1) + ": ", 0), 0u) << lines[i];
    EXPECT_EQ(lines[static_cast<size_t>(i)].find("unfinished"), std::string::npos) << lines[i];
  }
  EXPECT_EQ(lines[20].rfind("summary: 20 games", 0), 0u) << lines[20];
  // The choice is kept like the settings screen keeps it.
  EXPECT_NE(ReadAll(dir.file("preferences.json")).find("\"Link\""), std::string::npos);
  // Every interstitial after a game was shut by its close button, none clicked through.
  const std::string log = ReadAll(dir.file("swipelegion.log"));
  auto count = [&](const std::string& what) {
    int n = 0;
    for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_GT(count("InterstitialAdOpenedEvent"), 5) << log;
  EXPECT_EQ(count("InterstitialAdClosedEvent"), count("InterstitialAdOpenedEvent")) << log;
  EXPECT_EQ(count("InterstitialAdClickedEvent"), 0) << log;

  for (const char* bad : {"--headless --autoplay 1 --board diagonal", "--headless --board link",
                          "--headless --autoplay 1 --pace slow", "--headless --pace human"}) {
    test::ShellResult refused = Launch(std::string(bad) + " --data-dir " + dir.path());
    EXPECT_EQ(refused.code, 2) << bad << "\n" << refused.out;
  }
}

}  // namespace
}  // namespace sl::test
