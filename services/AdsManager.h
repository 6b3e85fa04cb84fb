// Banner, interstitial and rewarded video advertising behind one switch.
#pragma once

#include <string>

namespace sl {

class AdsManager {
 public:
  static AdsManager& Instance();
  // Reads the persisted switch and starts the ad provider.
  void Initialize();
  bool AdsEnable() const { return mAdsEnable; }

 private:
  AdsManager() = default;
  const std::string mAdsEnableKey = "AdsEnable";
  bool mAdsEnable = true;
};

}  // namespace sl
