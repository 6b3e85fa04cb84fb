// The ad-mediation SDK as the game reaches it: one shared agent that starts
// with the game's application key, shows a banner, interstitials and
// rewarded videos, and reports what happens through fifteen callbacks.
//
// The agent is whatever provider is installed (a bridge to a real mediation
// service, a local stand-in, a test fake); game code asks Agent() each time
// and never keeps it. Providers deliver every callback on the frame thread
// and, for one rewarded video, the rewarded callback before the closed one.
// Placement and error arguments are the provider's own texts.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "platform/Event.h"

namespace sl {

class AdSdk {
 public:
  enum class BannerSize { Banner, Large, Rectangle, Smart };
  enum class BannerPosition { Top, Bottom };

  virtual ~AdSdk() = default;

  // Starts the SDK; onInitSuccess or onInitFail follows.
  virtual void Init(const std::string& appKey) = 0;

  // Loads and shows the banner of a placement; DestroyBanner takes it away.
  virtual void LoadBanner(const std::string& placementId, BannerSize size, BannerPosition position) = 0;
  virtual void DestroyBanner(const std::string& placementId) = 0;

  virtual void LoadInterstitial() = 0;
  virtual bool IsInterstitialReady() = 0;
  virtual void ShowInterstitial() = 0;

  virtual void LoadRewardedVideo() = 0;
  virtual bool IsRewardedVideoAvailable() = 0;
  virtual void ShowRewardedVideo() = 0;

  // The fifteen callbacks, in the order the game binds them.
  Event<> onInitSuccess;
  Event<const std::string&> onInitFail;  // reason
  Event<bool> onInterstitialAvailabilityChanged;
  Event<const std::string&> onInterstitialShowed;     // placement
  Event<const std::string&> onInterstitialShowFailed;  // error
  Event<const std::string&> onInterstitialClicked;     // placement
  Event<const std::string&> onInterstitialClosed;      // placement
  Event<bool> onRewardedVideoAvailabilityChanged;
  Event<const std::string&> onRewardedVideoShowed;      // placement
  Event<const std::string&> onRewardedVideoShowFailed;  // error
  Event<const std::string&> onRewardedVideoStarted;     // placement
  Event<const std::string&> onRewardedVideoEnded;       // placement
  Event<const std::string&> onRewardedVideoRewarded;    // placement
  Event<const std::string&> onRewardedVideoClicked;     // placement
  Event<const std::string&> onRewardedVideoClosed;      // placement

  // Replaces the installed provider (nullptr: none). The old one is
  // destroyed, so never install from inside one of its callbacks.
  static void Install(std::unique_ptr<AdSdk> sdk) { Slot() = std::move(sdk); }
  // The installed provider, or nullptr.
  static AdSdk* Agent() { return Slot().get(); }

 private:
  static std::unique_ptr<AdSdk>& Slot() {
    static std::unique_ptr<AdSdk> installed;
    return installed;
  }
};

}  // namespace sl
