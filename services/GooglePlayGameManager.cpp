#include "services/GooglePlayGameManager.h"

namespace sl {

GooglePlayGameManager& GooglePlayGameManager::Instance() {
  static GooglePlayGameManager instance;
  return instance;
}

void GooglePlayGameManager::Initialize() { SignIn(); }

void GooglePlayGameManager::SignIn() {}

void GooglePlayGameManager::AddScoreToLeadingBoard(int score) { mPosted.push_back(score); }

void GooglePlayGameManager::ShowScoreBoardUI() {}

}  // namespace sl
