#include "linkboard/BoardChoice.h"

#include "core/PlayerPrefManager.h"

namespace sl {

bool BoardChoice::IsLink() { return PlayerPrefManager::Instance().GetString(BoardTypeKey, kSwipe) == kLink; }

void BoardChoice::SetLink(bool bLink) {
  PlayerPrefManager::Instance().SaveString(BoardTypeKey, bLink ? kLink : kSwipe);
  PlayerPrefManager::Instance().Save();
}

std::string BoardChoice::BoardType() { return IsLink() ? kLink : kSwipe; }

}  // namespace sl
