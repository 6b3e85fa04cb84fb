// Runs the battle: a game of timed rounds between the player's soldiers
// and the enemy's. For now it takes part in start-up only: the tutorial
// check and the map selection; rounds, soldiers and bases build on it.
#pragma once

#include "platform/Component.h"

namespace sl {

class BattleGameManager : public Component {
 public:
  static inline BattleGameManager* Instance = nullptr;

  ~BattleGameManager() override {
    if (Instance == this) Instance = nullptr;
  }

  // True while no game runs.
  bool GamePause = true;

  // Once, from start-up.
  void Initialize();
  // Shows the battle map of that index.
  void SpawnMap(int nMapIndex);
  // A finished tile upgrade of that level; may spawn a player soldier.
  void SpawnPlayer(int nLevel);
  int shownMapIndex() const { return mShownMap; }

 protected:
  void Awake() override { Instance = this; }

 private:
  int mShownMap = -1;
};

}  // namespace sl
