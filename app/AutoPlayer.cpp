#include "app/AutoPlayer.h"

#include <algorithm>
#include <cstdio>

#include "app/GameApp.h"
#include "battle/BattleGameManager.h"
#include "board/BasicBlock.h"
#include "board/Game2048Manager.h"
#include "core/GameEvent.h"
#include "linkboard/LinkBlock.h"
#include "linkboard/LinkGameManager.h"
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

AutoPlayer::AutoPlayer(GameApp& app) : mApp(app) {
  GameEvent::GameSuccess.Add(this, [this] { mEnded = true, mWon = true; });
  GameEvent::GameFail.Add(this, [this] { mEnded = true, mWon = false; });
  GameEvent::StartFight.Add(this, [this] {
    mInFight = true;
    mFightTime = 0;
  });
}

AutoPlayer::~AutoPlayer() {
  GameEvent::GameSuccess.Remove(this);
  GameEvent::GameFail.Remove(this);
  GameEvent::StartFight.Remove(this);
}

AutoPlayer::Grid AutoPlayer::Apply(const Grid& grid, Move move, int& mergeScore) {
  Grid out{};
  for (int line = 0; line < 4; ++line) {
    // Cells of the line from the wall outward.
    auto cell = [&](int i) -> std::pair<int, int> {
      switch (move) {
        case Move::Left: return {i, line};
        case Move::Right: return {3 - i, line};
        case Move::Down: return {line, i};
        case Move::Up: return {line, 3 - i};
      }
      return {0, 0};
    };
    int write = 0;
    bool lastMerged = false;
    for (int i = 0; i < 4; ++i) {
      auto [x, y] = cell(i);
      int v = grid[x][y];
      if (v == 0) continue;
      if (write > 0) {
        auto [px, py] = cell(write - 1);
        if (!lastMerged && out[px][py] == v) {
          out[px][py] = v + 1;
          mergeScore += v + 1;
          lastMerged = true;
          continue;
        }
      }
      auto [wx, wy] = cell(write++);
      out[wx][wy] = v;
      lastMerged = false;
    }
  }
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
  Game2048Manager* board = Game2048Manager::Instance;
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
  std::vector<Vector2Int> best, path;
  std::vector<char> used(static_cast<size_t>(columns * rows), 0);
  int budget = 200000;  // path extensions; equal neighbours rarely come in large groups
  auto better = [&] {
    if (path.size() != best.size()) return path.size() > best.size();
    return !best.empty() && level(path[0]) > level(best[0]);
  };
  auto extend = [&](auto& self, Vector2Int c) -> void {
    if (better()) best = path;
    static constexpr Vector2Int kSteps[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (Vector2Int d : kSteps) {
      const Vector2Int n = c + d;
      if (level(n) != level(c) || used[static_cast<size_t>(n.x * rows + n.y)] || --budget < 0) continue;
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
  if (best.size() == 1) {
    // No pair anywhere: tap the lowest tile away.
    for (int x = 0; x < columns; ++x)
      for (int y = 0; y < rows; ++y)
        if (level({x, y}) > 0 && level({x, y}) < level(best[0])) best[0] = {x, y};
  }
  return best;
}

void AutoPlayer::LinkFrame() {
  LinkGameManager* link = LinkGameManager::Instance;
  if (mGestureStep == 1) {
    Input::InjectPointerUp(mLinkRelease);
    mGestureStep = 0;
    return;
  }
  if (!link || !BattleGameManager::Instance->CountDownEnable() || !link->GameOn || !link->IsLinkEnable() ||
      link->IsMouseDown)
    return;
  LinkGrid grid(static_cast<size_t>(std::max(0, link->GridSize.x)),
                std::vector<int>(static_cast<size_t>(std::max(0, link->GridSize.y)), 0));
  for (int x = 0; x < link->GridSize.x; ++x)
    for (int y = 0; y < link->GridSize.y; ++y)
      if (LinkBlock* b = link->GetBlock({x, y})) grid[static_cast<size_t>(x)][static_cast<size_t>(y)] = b->Number();
  const std::vector<Vector2Int> chain = ChooseChain(grid);
  if (chain.empty()) return;
  // Board space is surface pixels: press on the first tile, move through the others.
  auto at = [&](Vector2Int c) {
    const Vector3 p = link->GridToPosition(c);
    return Vector2{p.x, p.y};
  };
  Input::InjectPointerDown(at(chain.front()));
  for (size_t i = 1; i < chain.size(); ++i) Input::InjectPointerMove(at(chain[i]));
  mLinkRelease = at(chain.back());
  mGestureStep = 1;
}

void AutoPlayer::Frame() {
  BattleGameManager* battle = BattleGameManager::Instance;
  Game2048Manager* board = Game2048Manager::Instance;
  if (battle->LinkBoardGame()) {
    LinkFrame();
  } else if (mGestureStep == 1) {
    Input::InjectPointerUp(kPressPoint + DragVector(mMove));
    mGestureStep = 0;
  } else if (battle->CountDownEnable() && !board->GamePause && board->mMoveCount == 0 && board->mMergeCount == 0) {
    Grid grid;
    ReadGrid(grid);
    if (ChooseMove(grid, mMove)) {
      Input::InjectPointerDown(kPressPoint);
      Input::InjectPointerMove(kPressPoint + DragVector(mMove) * 0.5f);
      mGestureStep = 1;
    }
  }
  bool wasInFight = mInFight;
  mApp.Step();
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
  UIManager* ui = UIManager::instance;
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
    if (!BattleGameManager::Instance->GamePause) return true;
    if ((ui->IsUIActive(UIBoxType::Tutorial) && Tap("Tutorial/PlayBtn")) ||
        (ui->IsUIActive(UIBoxType::Main) && Tap("Main/BtnPlay")) || Tap("Game/ContinueBtn"))
      return !BattleGameManager::Instance->GamePause;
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
  BattleGameManager* battle = BattleGameManager::Instance;
  if (!StartThroughScreens()) battle->StartGame();
  result.ghostArmed = battle->FakeSpawnSeris() != nullptr;
  float elapsed = 0;
  while (!mEnded && elapsed < kGameTimeLimit && !Application::quitRequested()) {
    Frame();
    elapsed += GameApp::kFixedStep;
  }
  if (mGestureStep == 1) Frame();  // lift the finger
  result.finished = mEnded;
  result.won = mWon;
  result.rounds = battle->Round;
  // Let the announcements that follow a game's end run (the win is told 1.5 s
  // late, the heads-up bar comes back 2 s after a loss); the game screen pays.
  for (int i = 0; i < 150; ++i) mApp.Step();
  GameModel& model = Model::Instance().Game();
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

std::vector<AutoPlayer::GameResult> PlayGames(GameApp& app, int games, bool print) {
  // Start-up runs in the first frame.
  app.Step();
  std::vector<AutoPlayer::GameResult> results;
  AutoPlayer bot(app);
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
