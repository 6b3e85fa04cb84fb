/*
 * Tracks the first game through a stored flag: it opens the tutorial while the flag is set and
 * clears it at the hand hint.
 */
#include "model/TutorialModel.h"

#include "core/GameEvent.h"
#include "core/PlayerPrefManager.h"
#include "ui/UIBoxType.h"
#include "ui/UIManager.h"

namespace sl {

void TutorialModel::Initialize() { mFirstGame = PlayerPrefManager::Instance().GetBool(FirstGameKey, true); }

void TutorialModel::CheckTutorial() {
  if (FirstGame() && UIManager::instance) UIManager::instance->ShowBox(UIBoxType::Tutorial);
}

void TutorialModel::CheckHandHint() {
  if (!FirstGame()) return;
  // Cleared before the event, so listeners already see FirstGame() as false.
  ClearFirstGame();
  GameEvent::OnStillHintEnd();
}

void TutorialModel::ClearFirstGame() {
  mFirstGame = false;
  PlayerPrefManager::Instance().SaveBool(FirstGameKey, false);
}

}  // namespace sl
