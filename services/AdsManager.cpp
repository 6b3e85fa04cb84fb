/*
 * Passes the game's ad requests to the installed provider and turns the provider's callbacks into
 * game events. Initialize runs in a fixed order: choose the provider, bind the handlers to it,
 * then start it, so a callback raised during the start already finds its handler. A request to
 * show an ad only starts it; the result arrives later in the handlers. For a rewarded video,
 * PlayRewardAds stores the reward type and clears the flag, the rewarded callback sets the flag,
 * and the close callback reports both.
 */
#include "services/AdsManager.h"

#include <memory>

#include "core/GameEvent.h"
#include "core/PlayerPrefManager.h"
#include "platform/AdSdk.h"
#include "platform/Debug.h"
#include "services/BuildSettings.h"
#include "services/LocalAdProvider.h"

namespace sl {
namespace {
const char* TrueFalse(bool b) { return b ? "True" : "False"; }
}  // namespace

AdsManager& AdsManager::Instance() {
  static AdsManager instance;
  return instance;
}

// Keeps a pointer to `prefs` for RemoveAds, so the object must stay alive as long as that can be
// called.
void AdsManager::Initialize(PlayerPrefManager& prefs) {
  mPrefs = &prefs;
  mAdsEnable = prefs.GetBool(mAdsEnableKey, true);
  // Has to run before the two steps below: it fills mAppKey for Init and settles which provider
  // Agent() returns.
  ChooseProvider();
  BindingEvent();
  if (AdSdk* sdk = AdSdk::Agent()) sdk->Init(mAppKey);
}

void AdsManager::ChooseProvider() {
  // Reload, not Current: a file or environment changed since the last start is read again.
  const BuildSettings& settings = BuildSettings::Reload();
  mAppKey = settings.AdAppKey().value;
  mBannerAdsID = settings.AdBannerId().value;
  // Set before the local provider is made below. When the settings choose no mode, the one already
  // in force stays.
  if (auto mode = settings.AdMode()) LocalAdProvider::SetMode(*mode);

  AdSdk* installed = AdSdk::Agent();
  // The cast tells a local provider left by an earlier Initialize from another one: a local one is
  // made anew even when both identifiers are valid. With a valid key but no banner id, AdsValid()
  // is false and the local provider is installed as well.
  if (settings.AdsValid() && installed && !dynamic_cast<LocalAdProvider*>(installed)) {
    Debug::Log("ads: installed provider");
    return;
  }
  // A fresh stand-in per start, so it draws in this start's scene.
  AdSdk::Install(std::make_unique<LocalAdProvider>());
  Debug::Log(std::string("ads: local provider, mode ") + LocalAdProvider::ModeName(LocalAdProvider::GetMode()));
}

// Works on the provider installed at the moment of the call, so it has to run after
// ChooseProvider. Without a provider nothing is bound.
void AdsManager::BindingEvent() {
  AdSdk* sdk = AdSdk::Agent();
  if (!sdk) return;
  // Taken off first, so binding again never doubles a handler.
  auto bind = [this](auto& event, auto handler) {
    event.Remove(this, handler);
    event.Add(this, handler);
  };
  bind(sdk->onInitSuccess, &AdsManager::OnInitSuccess);
  bind(sdk->onInitFail, &AdsManager::OnInitFail);
  bind(sdk->onInterstitialAvailabilityChanged, &AdsManager::InterstitialAdAvailabilityChangedEvent);
  bind(sdk->onInterstitialShowed, &AdsManager::InterstitialAdShowedEvent);
  bind(sdk->onInterstitialShowFailed, &AdsManager::InterstitialAdShowFailedEvent);
  bind(sdk->onInterstitialClicked, &AdsManager::InterstitialAdClickedEvent);
  bind(sdk->onInterstitialClosed, &AdsManager::InterstitialAdClosedEvent);
  bind(sdk->onRewardedVideoAvailabilityChanged, &AdsManager::RewardedVideoAvailabilityChangedEvent);
  bind(sdk->onRewardedVideoShowed, &AdsManager::RewardedVideoAdShowedEvent);
  bind(sdk->onRewardedVideoShowFailed, &AdsManager::RewardedVideoAdShowFailedEvent);
  bind(sdk->onRewardedVideoStarted, &AdsManager::RewardedVideoAdStartedEvent);
  bind(sdk->onRewardedVideoEnded, &AdsManager::RewardedVideoAdEndedEvent);
  bind(sdk->onRewardedVideoRewarded, &AdsManager::RewardedVideoAdRewardedEvent);
  bind(sdk->onRewardedVideoClicked, &AdsManager::RewardedVideoAdClickedEvent);
  bind(sdk->onRewardedVideoClosed, &AdsManager::RewardedVideoAdClosedEvent);
}

bool AdsManager::IsInterAdsReady() {
  if (!mAdsEnable) return false;
  AdSdk* sdk = AdSdk::Agent();
  return sdk && sdk->IsInterstitialReady();
}

// Leaves mAdsEnable out on purpose: a player who removed the ads can still choose to watch one for
// a reward.
bool AdsManager::IsRewardAdsReady() {
  AdSdk* sdk = AdSdk::Agent();
  return sdk && sdk->IsRewardedVideoAvailable();
}

void AdsManager::PlayBannerAds() {
  if (!mAdsEnable) return;
  if (AdSdk* sdk = AdSdk::Agent()) sdk->LoadBanner(mBannerAdsID, AdSdk::BannerSize::Banner, AdSdk::BannerPosition::Bottom);
}

void AdsManager::PlayInterAds() {
  if (!mAdsEnable || !IsInterAdsReady()) return;
  // Agent() needs no null check here, because IsInterAdsReady has just found a provider.
  AdSdk::Agent()->ShowInterstitial();
}

void AdsManager::PlayRewardAds(RewardType rRewardType) {
  if (!IsRewardAdsReady()) return;
  // Both are set before the video starts, since its callbacks read them. Without the reset, a
  // video that earned its reward would leave the flag true, and the next one, closed early, would
  // be reported as earned too.
  mRewardType = rRewardType;
  mRewardSuccess = false;
  AdSdk::Agent()->ShowRewardedVideo();
}

void AdsManager::RemoveAds() {
  // Before Initialize there are no prefs: the switch then goes off in memory only, and Initialize
  // later replaces it with the stored value.
  if (mPrefs) {
    mPrefs->SaveBool(mAdsEnableKey, false);
    // Flushed at once: a removal the player paid for must survive a crash.
    mPrefs->Save();
  }
  mAdsEnable = false;
  if (AdSdk* sdk = AdSdk::Agent()) sdk->DestroyBanner(mBannerAdsID);
}

void AdsManager::OnInitSuccess() {
  Debug::Log("AdsManager Init Success!");
  // The banner waits for this callback because the SDK must be up first; PlayBannerAds checks the
  // switch itself.
  PlayBannerAds();
}

void AdsManager::OnInitFail(const std::string& rResult) {
  Debug::Log("AdsManager Init Fail! Reason " + rResult);
  GameEvent::AdsManagerInitFail(rResult);
}

// Only logged. Readiness is not cached from this event; IsInterAdsReady asks the SDK each time.
void AdsManager::InterstitialAdAvailabilityChangedEvent(bool bAvailable) {
  Debug::Log(std::string("I got InterstitialAdReadyEvent: ") + TrueFalse(bAvailable));
}

void AdsManager::InterstitialAdShowedEvent(const std::string& rPlacement) {
  Debug::Log("I got InterstitialAdOpenedEvent: " + rPlacement);
  SetFullScreenAd(true);
}

// May come without a showed event before it. The state is then already false, and SetFullScreenAd
// raises nothing.
void AdsManager::InterstitialAdShowFailedEvent(const std::string& rError) {
  Debug::Log("I got InterstitialAdShowFailedEvent, code: " + rError);
  SetFullScreenAd(false);
}

void AdsManager::InterstitialAdClickedEvent(const std::string& rPlacement) {
  Debug::Log("I got InterstitialAdClickedEvent: " + rPlacement);
}

void AdsManager::InterstitialAdClosedEvent(const std::string& rPlacement) {
  Debug::Log("I got InterstitialAdClosedEvent: " + rPlacement);
  SetFullScreenAd(false);
}

void AdsManager::RewardedVideoAvailabilityChangedEvent(bool bAvailable) {
  Debug::Log(std::string("I got RewardedVideoAvailabilityChangedEvent, value = ") + TrueFalse(bAvailable));
}

void AdsManager::RewardedVideoAdShowedEvent(const std::string& rPlacement) {
  Debug::Log("I got RewardedVideoAdOpenedEvent: " + rPlacement);
  SetFullScreenAd(true);
}

// Ends the full-screen state but raises no RewardAdsClose; that comes from the close handler.
void AdsManager::RewardedVideoAdShowFailedEvent(const std::string& rError) {
  Debug::Log("I got RewardedVideoAdShowFailedEvent, error: " + rError);
  SetFullScreenAd(false);
}

void AdsManager::RewardedVideoAdStartedEvent(const std::string& rPlacement) {
  Debug::Log("I got RewardedVideoAdStartedEvent: " + rPlacement);
}

void AdsManager::RewardedVideoAdEndedEvent(const std::string& rPlacement) {
  Debug::Log("I got RewardedVideoAdEndedEvent: " + rPlacement);
}

void AdsManager::RewardedVideoAdRewardedEvent(const std::string& rPlacement) {
  Debug::Log("I got RewardedVideoAdRewardedEvent: " + rPlacement);
  // Only noted here; the game hears of it when the video closes and the screen is its own again.
  mRewardSuccess = true;
}

void AdsManager::RewardedVideoAdClickedEvent(const std::string& rPlacement) {
  Debug::Log("I got RewardedVideoAdClickedEvent, name = " + rPlacement);
}

void AdsManager::RewardedVideoAdClosedEvent(const std::string& rPlacement) {
  Debug::Log("I got RewardedVideoAdClosedEvent: " + rPlacement);
  // Comes before RewardAdsClose, so its listeners already see FullScreenAdShown() as false when
  // they pay the reward.
  SetFullScreenAd(false);
  GameEvent::RewardAdsClose(mRewardSuccess, mRewardType);
}

// Raises the event on a change only: showed, show failed, closed gives true, false and then
// nothing. The field is written before Invoke, so a listener that asks FullScreenAdShown() gets
// the new state.
void AdsManager::SetFullScreenAd(bool bShown) {
  if (bShown == mFullScreenAd) return;
  mFullScreenAd = bShown;
  FullScreenAdChange.Invoke(bShown);
}

}  // namespace sl
