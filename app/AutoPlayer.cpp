#include "app/AutoPlayer.h"

#include <algorithm>
#include <cstdio>

#include "app/GameApp.h"
#include "battle/BattleGameManager.h"
#include "board/BasicBlock.h"
#include "board/Game2048Manager.h"
#include "board/MergeGrid.h"
#include "core/GameEvent.h"
#include "linkboard/LinkBlock.h"
#include "linkboard/LinkGameManager.h"
#include "linkboard/LinkGrid.h"
#include "model/GameModel.h"
#include "model/Model.h"
#include "platform/Application.h"
#include "platform/Button.h"
#include "platform/Input.h"
#include "ui/UIManager.h"
#include "platform/Scene.h"

namespace sl {
namespace {
// A game that runs this long (game time) is given up: the bot is stuck.
constexpr float kGameTimeLimit = 60.0f * 60.0f;
// Where the bot puts its finger (screen pixels, over the board) and how far it drags.
constexpr Vector2 kPressPoint{360, 380};
constexpr float kDragPixels = 240;
// The local interstitial, laid over the game under the canvas, and its close button.
constexpr const char* kInterstitialPath = "Canvas/AdInterstitial";
constexpr const char* kInterstitialClosePath = "Canvas/AdInterstitial/BtnClose";

Vector2 DragVector(AutoPlayer::Move m) {
  switch (m) {
    case AutoPlayer::Move::Left: return {-kDragPixels, 0};
    case AutoPlayer::Move::Right: return {kDragPixels, 0};
    case AutoPlayer::Move::Up: return {0, kDragPixels};
    case AutoPlayer::Move::Down: return {0, -kDragPixels};
  }
  return {};
}
}  // namespace

AutoPlayer::AutoPlayer(GameApp& app, Pace pace) : mApp(app), mPace(pace) {
  GameEvent::GameSuccess.Add(this, [this] { mEnded = true, mWon = true; });
  GameEvent::GameFail.Add(this, [this] { mEnded = true, mWon = false; });
  GameEvent::MergeCountDown.Add(this, [this](int) { mSinceTick = 0; });
  GameEvent::StartFight.Add(this, [this] {
    mInFight = true;
    mFightTime = 0;
  });
}

AutoPlayer::~AutoPlayer() {
  GameEvent::GameSuccess.Remove(this);
  GameEvent::GameFail.Remove(this);
  GameEvent::StartFight.Remove(this);
  GameEvent::MergeCountDown.Remove(this);
}

AutoPlayer::Grid AutoPlayer::Apply(const Grid& grid, Move move, int& mergeScore) {
  // The board's own rules, on a copy of the layout; made once, so choosing a move does not touch the heap.
  static MergeGrid rules({4, 4});
  static std::vector<MergeGrid::Step> steps = [] {
    std::vector<MergeGrid::Step> made;
    made.reserve(16);
    return made;
  }();
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 4; ++y) rules.SetLevel({x, y}, grid[x][y]);
  static constexpr MergeGrid::Move kMoves[] = {MergeGrid::Move::Left, MergeGrid::Move::Right, MergeGrid::Move::Up,
                                               MergeGrid::Move::Down};
  rules.Slide(kMoves[static_cast<int>(move)], steps);
  for (const MergeGrid::Step& step : steps)
    if (step.merge) mergeScore += rules.Level(step.to);
  Grid out{};
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 4; ++y) out[x][y] = rules.Level({x, y});
  return out;
}

bool AutoPlayer::ChooseMove(const Grid& grid, Move& out) {
  // Keep the big tiles in the bottom-left corner: prefer merges, then empty
  // cells, then a layout that grows toward the corner; up is the last resort.
  static constexpr Move kOrder[] = {Move::Down, Move::Left, Move::Right, Move::Up};
  bool found = false;
  long best = 0;
  for (Move m : kOrder) {
    int merges = 0;
    Grid next = Apply(grid, m, merges);
    if (next == grid) continue;
    long empty = 0, corner = 0;
    for (int x = 0; x < 4; ++x)
      for (int y = 0; y < 4; ++y) {
        if (next[x][y] == 0) ++empty;
        corner += static_cast<long>(next[x][y]) * next[x][y] * (8 - x - y);
      }
    long score = merges * 1000L + empty * 120L + corner - (m == Move::Up ? 5000L : 0);
    if (!found || score > best) {
      found = true;
      best = score;
      out = m;
    }
  }
  return found;
}

void AutoPlayer::ReadGrid(Grid& out) const {
  out = {};
  Game2048Manager* board = mApp.parts().swipe;
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 4; ++y)
      if (BasicBlock* b = board->GetBlock({x, y})) out[x][y] = b->Number;
}

std::vector<Vector2Int> AutoPlayer::ChooseChain(const LinkGrid& grid) {
  const int columns = static_cast<int>(grid.size());
  const int rows = columns > 0 ? static_cast<int>(grid[0].size()) : 0;
  auto level = [&](Vector2Int c) {
    return c.x >= 0 && c.y >= 0 && c.x < columns && c.y < rows ? grid[static_cast<size_t>(c.x)][static_cast<size_t>(c.y)] : 0;
  };
  static constexpr Vector2Int kSteps[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  std::vector<Vector2Int> best, path;
  std::vector<char> used(static_cast<size_t>(columns * rows), 0);
  auto isUsed = [&](Vector2Int c) { return used[static_cast<size_t>(c.x * rows + c.y)] != 0; };
  // A chain of n tiles of level L leaves one tile of L + n - 1 (LinkRules) where it ends and
  // sends a soldier of that level: the highest result first, then an end beside
  // tiles of the new level (the next chain's start), then the longer chain.
  auto score = [&](const std::vector<Vector2Int>& chain) {
    const int result = LinkRules::ChainLevel(level(chain[0]), static_cast<int>(chain.size()));
    int partners = 0;
    for (Vector2Int d : kSteps) {
      const Vector2Int n = chain.back() + d;
      partners += level(n) == result && !isUsed(n);
    }
    return result * 10000L + partners * 100L + static_cast<long>(chain.size());
  };
  long bestScore = 0;
  int budget = 200000;  // path extensions; equal neighbours rarely come in large groups
  auto extend = [&](auto& self, Vector2Int c) -> void {
    if (path.size() > 1) {
      const long s = score(path);
      if (best.size() < 2 || s > bestScore) {
        best = path;
        bestScore = s;
      }
    }
    for (Vector2Int d : kSteps) {
      const Vector2Int n = c + d;
      if (level(n) != level(c) || isUsed(n) || --budget < 0) continue;
      used[static_cast<size_t>(n.x * rows + n.y)] = 1;
      path.push_back(n);
      self(self, n);
      path.pop_back();
      used[static_cast<size_t>(n.x * rows + n.y)] = 0;
    }
  };
  for (int x = 0; x < columns; ++x)
    for (int y = 0; y < rows; ++y) {
      if (level({x, y}) <= 0) continue;
      used[static_cast<size_t>(x * rows + y)] = 1;
      path.assign(1, {x, y});
      extend(extend, {x, y});
      used[static_cast<size_t>(x * rows + y)] = 0;
    }
  if (best.empty()) {
    // No pair anywhere: tap the lowest tile away.
    for (int x = 0; x < columns; ++x)
      for (int y = 0; y < rows; ++y)
        if (level({x, y}) > 0 && (best.empty() || level({x, y}) < level(best[0]))) best.assign(1, {x, y});
  }
  return best;
}

void AutoPlayer::LinkFrame() {
  LinkGameManager* link = mApp.parts().link;
  if (mGestureStep == 1) {
    // The finger moves on to the next tile of the chain each step, and lifts a step after the last.
    mDragSeconds += GameApp::kFixedStep;
    if (mDragSeconds + 1e-4f < mPace.dragTileSeconds) return;
    mDragSeconds = 0;
    if (mDragNext < mDragPoints.size())
      Input::InjectPointerMove(mDragPoints[mDragNext++]);
    else
      LiftFinger();
    return;
  }
  BattleGameManager* battle = mApp.parts().battle;
  if (!link || !MayMove() || !battle->CountDownEnable() || !link->GameOn || !link->IsLinkEnable() ||
      link->IsMouseDown)
    return;
  LinkGrid grid(static_cast<size_t>(std::max(0, link->GridSize.x)),
                std::vector<int>(static_cast<size_t>(std::max(0, link->GridSize.y)), 0));
  for (int x = 0; x < link->GridSize.x; ++x)
    for (int y = 0; y < link->GridSize.y; ++y)
      if (LinkBlock* b = link->GetBlock({x, y})) grid[static_cast<size_t>(x)][static_cast<size_t>(y)] = b->Number();
  const std::vector<Vector2Int> chain = ChooseChain(grid);
  if (chain.empty()) return;
  // A chain still held when the countdown ends is lost with the board's input:
  // start only one that the finger can finish in the time left.
  const float dragSeconds = static_cast<float>(chain.size() + 1) * mPace.dragTileSeconds + 2 * GameApp::kFixedStep;
  if (static_cast<float>(battle->CountDownTimer()) - mSinceTick < dragSeconds) return;
  // Board space is surface pixels: press on the first tile, move through the others.
  mDragPoints.clear();
  for (Vector2Int c : chain) {
    const Vector3 p = link->GridToPosition(c);
    mDragPoints.push_back({p.x, p.y});
  }
  Input::InjectPointerDown(mDragPoints.front());
  mDragNext = 1;
  mDragSeconds = 0;
  mRelease = mDragPoints.back();
  mGestureStep = 1;
  mSinceGesture = 0;
}

void AutoPlayer::LiftFinger() {
  Input::InjectPointerUp(mRelease);
  mGestureStep = 0;
}

bool AutoPlayer::HandleInterstitial() {
  Scene* scene = Scene::Current();
  GameObject* card = scene ? scene->Find(kInterstitialPath) : nullptr;
  if (!card || !card->activeInHierarchy()) {
    mAdSeconds = 0;
    return false;
  }
  // As a player: the close button, never the card itself.
  if (mAdSeconds >= mPace.adSeconds) {
    Button::ClickPath(kInterstitialClosePath);
    mAdSeconds = 0;
  } else {
    mAdSeconds += GameApp::kFixedStep;
  }
  return true;
}

bool AutoPlayer::MayMove() const {
  if (mSinceGesture < mPace.moveSeconds) return false;
  return mGamesStarted > 1 || mGameSeconds >= mPace.readingSeconds;
}

void AutoPlayer::Frame() {
  BattleGameManager* battle = mApp.parts().battle;
  Game2048Manager* board = mApp.parts().swipe;
  // No gesture starts while an ad covers the game; a begun one is finished.
  if (mGestureStep == 0 && HandleInterstitial()) {
    // The ad is being read or closed this frame.
  } else if (battle->LinkBoardGame()) {
    LinkFrame();
  } else if (mGestureStep == 1) {
    LiftFinger();
  } else if (MayMove() && battle->CountDownEnable() && !board->GamePause && board->MoveCount() == 0 &&
             board->MergeCount() == 0) {
    Grid grid;
    ReadGrid(grid);
    if (ChooseMove(grid, mMove)) {
      Input::InjectPointerDown(kPressPoint);
      Input::InjectPointerMove(kPressPoint + DragVector(mMove) * 0.5f);
      mRelease = kPressPoint + DragVector(mMove);
      mGestureStep = 1;
      mSinceGesture = 0;
    }
  }
  bool wasInFight = mInFight;
  mApp.Step();
  mSinceGesture += GameApp::kFixedStep;
  mSinceTick += GameApp::kFixedStep;
  mGameSeconds += GameApp::kFixedStep;
  if (wasInFight && mInFight) {
    mFightTime += GameApp::kFixedStep;
    // A fight ends when the next countdown begins or the game ends.
    if (battle->CountDownEnable() || mEnded) {
      mInFight = false;
      mCurrent->fightSeconds.push_back(mFightTime);
    }
  }
}

bool AutoPlayer::Tap(const std::string& path) {
  return Button::ClickPath("Canvas/UIRoot/" + path) == Button::ClickResult::Clicked;
}

bool AutoPlayer::StartThroughScreens() {
  UIManager* ui = mApp.parts().ui;
  if (!ui) return false;
  // The calendar opens over everything on a new day: sign if it offers the day, then close it.
  if (ui->IsUIActive(UIBoxType::DailySign)) {
    for (int day = 1; day <= 7; ++day) Tap("DailySign/Panel/Days/Day" + std::to_string(day) + "/Button");
    Tap("DailySign/Panel/BtnClose");
    for (int i = 0; i < 5; ++i) mApp.Step();
  }
  if (ui->IsUIActive(UIBoxType::MapReward)) Tap("MapReward/Panel/BtnClose");
  // As a player: the tutorial's play control, the menu's play button, or the continue
  // button after a result (it may take the reward offer's 5 s to appear).
  for (int frame = 0; frame < 8 * 60; ++frame) {
    if (!mApp.parts().battle->GamePause) return true;
    if ((ui->IsUIActive(UIBoxType::Tutorial) && Tap("Tutorial/PlayBtn")) ||
        (ui->IsUIActive(UIBoxType::Main) && Tap("Main/BtnPlay")) || Tap("Game/ContinueBtn")) {
      // Continuing may show an interstitial, which holds the game until it is closed.
      Button::ClickPath("Canvas/AdInterstitial/BtnClose");
      return !mApp.parts().battle->GamePause;
    }
    mApp.Step();
  }
  return false;
}

AutoPlayer::GameResult AutoPlayer::PlayGame(int number) {
  GameResult result;
  result.number = number;
  mCurrent = &result;
  mEnded = false;
  mInFight = false;
  mGestureStep = 0;
  mGameSeconds = 0;
  mSinceGesture = mPace.moveSeconds;
  ++mGamesStarted;
  BattleGameManager* battle = mApp.parts().battle;
  if (!StartThroughScreens()) battle->StartGame();
  result.ghostArmed = battle->FakeSpawnSeris() != nullptr;
  while (!mEnded && mGameSeconds < kGameTimeLimit && !Application::quitRequested()) Frame();
  if (mGestureStep == 1) {
    LiftFinger();
    mApp.Step();
  }
  result.finished = mEnded;
  result.seconds = mGameSeconds;
  result.won = mWon;
  result.rounds = battle->Round;
  // Let the announcements that follow a game's end run (the win is told 1.5 s
  // late, the heads-up bar comes back 2 s after a loss); the game screen pays.
  // A game cut short by a quit request is not played on: it could end and be
  // saved without being counted.
  for (int i = 0; i < 150 && mEnded; ++i) mApp.Step();
  GameModel& model = mApp.parts().model->Game();
  result.trophies = model.PlayerTrophy();
  result.coins = model.PlayerCoin();
  mCurrent = nullptr;
  return result;
}

std::string AutoPlayer::FormatLine(const GameResult& r) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "game %d: %s in %d round%s, trophies %d, coins %d, ghost %s", r.number,
                !r.finished ? "unfinished" : r.won ? "won" : "lost", r.rounds, r.rounds == 1 ? "" : "s", r.trophies,
                r.coins, r.ghostArmed ? "yes" : "no");
  return buf;
}

}  // namespace sl

namespace sl {

std::vector<AutoPlayer::GameResult> PlayGames(GameApp& app, int games, bool print, AutoPlayer::Pace pace) {
  // Start-up runs in the first frame.
  app.Step();
  std::vector<AutoPlayer::GameResult> results;
  AutoPlayer bot(app, pace);
  // A quit request (SIGINT, SIGTERM) ends the series: the game it cut short is not counted.
  for (int i = 1; i <= games && !Application::quitRequested(); ++i) {
    AutoPlayer::GameResult result = bot.PlayGame(i);
    if (!result.finished && Application::quitRequested()) break;
    results.push_back(result);
    if (print) {
      std::printf("%s\n", AutoPlayer::FormatLine(results.back()).c_str());
      std::fflush(stdout);
    }
  }
  return results;
}

}  // namespace sl
