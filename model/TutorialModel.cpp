/*
 * Loads two first-run flags and lets them decide when the tutorial screen opens and when the hand
 * hint ends; after loading they only go from true to false.
 */
#include "model/TutorialModel.h"

#include "core/GameEvent.h"
#include "core/GameHandles.h"
#include "core/PlayerPrefManager.h"
#include "core/UIBoxType.h"

namespace sl {

void TutorialModel::Initialize() {
  mFirstGame = PlayerPrefManager::Instance().GetBool(FirstGameKey, true);
  mFirstLinkGame = PlayerPrefManager::Instance().GetBool(FirstLinkGameKey, true);
}

void TutorialModel::CheckTutorial() {
  if (FirstGame()) GameHandles::ShowBox(UIBoxType::Tutorial);
}

void TutorialModel::CheckHandHint() {
  if (!FirstGame()) return;
  // Cleared before the event is raised, so a handler that asks FirstGame() already gets false.
  ClearFirstGame();
  GameEvent::OnStillHintEnd();
}

void TutorialModel::CheckLinkTutorial() {
  // A tutorial that is already open is not requested again.
  if (!mFirstLinkGame || GameHandles::IsUIActive(UIBoxType::Tutorial)) return;
  GameHandles::ShowBox(UIBoxType::Tutorial);
}

void TutorialModel::CheckLinkHint() {
  if (!mFirstGame && !mFirstLinkGame) return;
  if (mFirstGame) ClearFirstGame();
  if (mFirstLinkGame) {
    mFirstLinkGame = false;
    PlayerPrefManager::Instance().SaveBool(FirstLinkGameKey, false);
  }
  GameEvent::OnStillHintEnd();
}

void TutorialModel::ClearFirstGame() {
  mFirstGame = false;
  PlayerPrefManager::Instance().SaveBool(FirstGameKey, false);
}

}  // namespace sl
