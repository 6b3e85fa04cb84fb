// The local stand-in for the ad-mediation SDK, used when no real service is
// configured. It draws its ads itself, over the game under "Canvas":
// - a rewarded video: a full-screen screen with a five-second countdown and
//   a close button (assets/ui/AdRewarded.json, see RewardedAdView);
// - an interstitial: a full-screen card with a close button
//   (assets/ui/AdInterstitial.json);
// - the banner: a strip at the bottom (assets/ui/AdBanner.json).
// Videos and interstitials reload on their own after each close.
//
// Its mode, process-wide so scripts and settings can set it before start:
// Ready (ads available), None (nothing to show), Fail (the start fails).
#pragma once

#include <string>
#include <string_view>

#include "platform/AdSdk.h"
#include "services/OverlayScreen.h"

namespace sl {

class LocalAdProvider : public AdSdk {
 public:
  enum class Mode { Ready, None, Fail };

  static constexpr const char* kFailReason = "Local ad provider is set to fail";
  static constexpr const char* kNoAdsError = "No ads to show";
  static constexpr const char* kInterstitialPlacement = "DefaultInterstitial";
  static constexpr const char* kRewardedPlacement = "DefaultRewardedVideo";
  static constexpr const char* kRewardedLayout = "ui/AdRewarded.json";
  static constexpr const char* kInterstitialLayout = "ui/AdInterstitial.json";
  static constexpr const char* kBannerLayout = "ui/AdBanner.json";

  LocalAdProvider();
  ~LocalAdProvider() override;

  // Sets the mode; a running provider at once makes its ads available or
  // withdraws them (Fail takes effect for starting at the next start).
  static void SetMode(Mode mode);
  static Mode GetMode();
  // "ready", "none", "fail" (any case).
  static bool ParseMode(std::string_view text, Mode& out);
  static const char* ModeName(Mode mode);

  void Init(const std::string& appKey) override;
  void LoadBanner(const std::string& placementId, BannerSize size, BannerPosition position) override;
  void DestroyBanner(const std::string& placementId) override;
  void LoadInterstitial() override;
  bool IsInterstitialReady() override { return mInterstitialReady; }
  void ShowInterstitial() override;
  void LoadRewardedVideo() override;
  bool IsRewardedVideoAvailable() override { return mRewardedReady; }
  void ShowRewardedVideo() override;

  bool started() const { return mStarted; }
  bool BannerShown() const { return mBanner.Shown(); }
  bool InterstitialShown() const { return mInterstitial.Shown(); }
  bool RewardedShown() const { return mRewarded.Shown(); }

 private:
  void ApplyMode();
  void SetInterstitialReady(bool ready);
  void SetRewardedReady(bool ready);
  void OnInterstitialClose();
  void OnInterstitialClick();
  void OnRewardMoment();
  void OnRewardedClose();
  void OnRewardedClick();

  OverlayScreen mBanner{kBannerLayout};
  OverlayScreen mInterstitial{kInterstitialLayout};
  OverlayScreen mRewarded{kRewardedLayout};
  std::string mBannerPlacement;
  bool mStarted = false;
  bool mInterstitialReady = false;
  bool mRewardedReady = false;
};

}  // namespace sl
