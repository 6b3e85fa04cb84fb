// The one gateway between the game and the ad-mediation SDK. It starts the
// SDK, shows the banner once the SDK is up, shows interstitials on request
// and plays rewarded videos for the game screen, announcing through
// GameEvent::RewardAdsClose whether the reward was earned and which it was.
// It also holds the advertising switch ("AdsEnable"): when off there is no
// banner and no interstitial, while rewarded videos stay available.
//
// The SDK is whichever provider is installed when the build settings name
// a valid application key and banner placement; otherwise the local
// stand-in (LocalAdProvider) serves.
#pragma once

#include <string>

#include "core/RewardType.h"
#include "platform/Event.h"

namespace sl {

class PlayerPrefManager;

class AdsManager {
 public:
  static AdsManager& Instance();

  // Reads the switch from `prefs` (a missing entry is created as true),
  // picks the provider, binds the handlers and starts the SDK. The switch is
  // stored there again when the ads are removed.
  void Initialize(PlayerPrefManager& prefs);
  // Subscribes the fifteen handlers to the SDK's callbacks (once each).
  void BindingEvent();

  bool IsInterAdsReady();
  bool IsRewardAdsReady();
  void PlayBannerAds();
  void PlayInterAds();
  // Plays a rewarded video for `rRewardType` if one is ready; otherwise
  // nothing changes and no event follows.
  void PlayRewardAds(RewardType rRewardType);
  // Turns advertising off for good and takes the banner away.
  void RemoveAds();

  // SDK handlers; only the SDK calls them.
  void OnInitSuccess();
  void OnInitFail(const std::string& rResult);
  void InterstitialAdAvailabilityChangedEvent(bool bAvailable);
  void InterstitialAdShowedEvent(const std::string& rPlacement);
  void InterstitialAdShowFailedEvent(const std::string& rError);
  void InterstitialAdClickedEvent(const std::string& rPlacement);
  void InterstitialAdClosedEvent(const std::string& rPlacement);
  void RewardedVideoAvailabilityChangedEvent(bool bAvailable);
  void RewardedVideoAdShowedEvent(const std::string& rPlacement);
  void RewardedVideoAdShowFailedEvent(const std::string& rError);
  void RewardedVideoAdStartedEvent(const std::string& rPlacement);
  void RewardedVideoAdEndedEvent(const std::string& rPlacement);
  void RewardedVideoAdRewardedEvent(const std::string& rPlacement);
  void RewardedVideoAdClickedEvent(const std::string& rPlacement);
  void RewardedVideoAdClosedEvent(const std::string& rPlacement);

  bool AdsEnable() const { return mAdsEnable; }
  // Raised with true when a full-screen ad (an interstitial or a rewarded
  // video) comes up over the game, and with false when it is gone. On a
  // phone such an ad suspends the app; the game holds still through it.
  static inline Event<bool> FullScreenAdChange;
  bool FullScreenAdShown() const { return mFullScreenAd; }
  // The latest rewarded video: whether it earned its reward, and what it pays.
  bool RewardSuccess() const { return mRewardSuccess; }
  RewardType CurrentRewardType() const { return mRewardType; }

 private:
  PlayerPrefManager* mPrefs = nullptr;
  AdsManager() = default;
  // Installs the local provider unless settings and an installed provider allow another.
  void ChooseProvider();
  void SetFullScreenAd(bool bShown);

  const std::string mAdsEnableKey = "AdsEnable";
  // Build settings, read at every Initialize; never logged.
  std::string mAppKey;
  std::string mBannerAdsID;
  bool mAdsEnable = true;
  bool mRewardSuccess = false;
  bool mFullScreenAd = false;
  RewardType mRewardType = RewardType::Trophy;
};

}  // namespace sl
