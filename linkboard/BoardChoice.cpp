/*
 * Reads the stored board name as a yes-or-no choice; a new choice is saved first, because
 * ApplyBalance reads it back from the store to pick the balance values.
 */
#include "linkboard/BoardChoice.h"

#include "core/PlayerPrefManager.h"
#include "model/GameConst.h"

namespace sl {

bool BoardChoice::IsLink() { return PlayerPrefManager::Instance().GetString(BoardTypeKey, kSwipe) == kLink; }

void BoardChoice::SetLink(bool bLink) {
  PlayerPrefManager::Instance().SaveString(BoardTypeKey, bLink ? kLink : kSwipe);
  PlayerPrefManager::Instance().Save();
  ApplyBalance();
}

void BoardChoice::ApplyBalance() {
  if (GameConst::Instance) GameConst::Instance->UseBoardBalance(IsLink());
}

std::string BoardChoice::BoardType() { return IsLink() ? kLink : kSwipe; }

}  // namespace sl
