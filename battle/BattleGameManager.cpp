#include "battle/BattleGameManager.h"

#include "core/GameEvent.h"
#include "model/GameModel.h"
#include "model/Model.h"
#include "model/TutorialModel.h"

namespace sl {

void BattleGameManager::Initialize() {
  Model::Instance().Tutorial().CheckTutorial();
  GameEvent::UseMap.Add(this, &BattleGameManager::SpawnMap);
  GamePause = true;
  SpawnMap(Model::Instance().Game().MapIndex());
}

void BattleGameManager::SpawnMap(int nMapIndex) { mShownMap = nMapIndex; }

}  // namespace sl

namespace sl {
void BattleGameManager::SpawnPlayer(int) {}
}  // namespace sl
