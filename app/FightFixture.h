// A fight kept running for timing: a game started on a booted app, N
// soldiers a side put on the field during its countdown (on the spawn points
// and in ranks behind them, a mix of levels), stepped until the fight runs.
// Soldiers that die are replaced between frames (Care), so the count stays
// near N; a game that ends meanwhile is restarted and refilled the same way.
// Used by the benchmarks and by the browser build's frame-time page.
#pragma once

#include <string>

namespace sl {

class BattleGameManager;
class Charactor;
class GameApp;
class GameObject;

class FightFixture {
 public:
  FightFixture(GameApp& app, int perSide) : mApp(app), mPerSide(perSide) {}

  // On an app booted with its start-up frame run: shortens the countdown and
  // starts the first fight; false with a reason.
  bool Start(std::string& error);
  // Whether the fight needs looking after before the next timed frame: a
  // side is short of soldiers, or the game or the round ended.
  bool NeedsCare() const;
  bool Care(std::string& error);

  void Step();
  int Live() const;
  int restarts() const { return mRestarts; }
  int spawned() const { return mPlayerSpawns + mEnemySpawns; }

 private:
  bool StartFight(std::string& error);
  void Refill(bool thinking);
  void Place(Charactor* soldier, GameObject& container, bool thinking);

  GameApp& mApp;
  int mPerSide;
  BattleGameManager* mBattle = nullptr;
  int mPlayerSpawns = 0;
  int mEnemySpawns = 0;
  int mRestarts = 0;
};

}  // namespace sl
