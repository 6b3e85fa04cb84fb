#include "services/AdsManager.h"

#include "core/PlayerPrefManager.h"

namespace sl {

AdsManager& AdsManager::Instance() {
  static AdsManager instance;
  return instance;
}

void AdsManager::Initialize() { mAdsEnable = PlayerPrefManager::Instance().GetBool(mAdsEnableKey, true); }

}  // namespace sl
