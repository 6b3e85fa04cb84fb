/*
 * Turns one process-wide mode into availability events and on-screen ads. Nothing loads until Init
 * succeeds; after that a ready flag for each of the two full-screen ads decides whether its Show
 * call proceeds or reports failure. The first successful Show builds the overlay and binds its
 * buttons, and later ones in the same scene reuse it. Showing an ad uses up its ready flag, and
 * closing it loads the next one if the mode still allows. The banner has no flag and is simply
 * shown or hidden.
 */
#include "services/LocalAdProvider.h"

#include <cctype>

#include "platform/Button.h"
#include "platform/Debug.h"
#include "platform/RectTransform.h"
#include "services/RewardedAdView.h"

namespace sl {
namespace {

LocalAdProvider::Mode gMode = LocalAdProvider::Mode::Ready;
LocalAdProvider* gRunning = nullptr;  // the provider that hears mode changes

Button* ButtonAt(GameObject& screen, const char* path, std::string& error) {
  GameObject* obj = screen.Find(path);
  Button* button = obj ? obj->GetComponent<Button>() : nullptr;
  if (!button) error = screen.name() + "/" + path + ": no button";
  return button;
}

}  // namespace

LocalAdProvider::LocalAdProvider() { gRunning = this; }

LocalAdProvider::~LocalAdProvider() {
  // With two providers alive the newest one is registered, so destroying the older one must not
  // unregister it.
  if (gRunning == this) gRunning = nullptr;
}

void LocalAdProvider::SetMode(Mode mode) {
  gMode = mode;
  if (gRunning) gRunning->ApplyMode();
}

LocalAdProvider::Mode LocalAdProvider::GetMode() { return gMode; }

// Writes `out` only on a match; unknown text returns false and leaves the caller's value as it
// was.
bool LocalAdProvider::ParseMode(std::string_view text, Mode& out) {
  std::string lower;
  // The unsigned char matters: std::tolower is undefined for negative values other than EOF.
  for (unsigned char c : text) lower += static_cast<char>(std::tolower(c));
  if (lower == "ready") out = Mode::Ready;
  else if (lower == "none") out = Mode::None;
  else if (lower == "fail") out = Mode::Fail;
  else return false;
  return true;
}

const char* LocalAdProvider::ModeName(Mode mode) {
  switch (mode) {
    case Mode::Ready: return "ready";
    case Mode::None: return "none";
    case Mode::Fail: return "fail";
  }
  return "ready";
}

void LocalAdProvider::Init(const std::string&) {
  // A second call after success is silent. After a failed start mStarted is still false, so a
  // later Init can succeed once the mode has changed.
  if (mStarted) return;
  if (gMode == Mode::Fail) {
    onInitFail(kFailReason);
    return;
  }
  // Set before the callbacks: ApplyMode and the load calls do nothing while it is false, including
  // loads made from inside onInitSuccess.
  mStarted = true;
  onInitSuccess();
  ApplyMode();
}

void LocalAdProvider::ApplyMode() {
  if (!mStarted) return;
  const bool ready = gMode == Mode::Ready;
  // A video or card on screen is not withdrawn; it reloads when closed.
  if (!mInterstitial.Shown()) SetInterstitialReady(ready);
  if (!mRewarded.Shown()) SetRewardedReady(ready);
  // The banner is only hidden, and a return to Ready does not bring it back; that takes another
  // LoadBanner.
  if (!ready && mBanner.Shown()) mBanner.Existing()->SetActive(false);
}

void LocalAdProvider::SetInterstitialReady(bool ready) {
  // Listeners hear changes only, so loading an ad that is already ready raises no event. The flag
  // is stored first, so a listener that asks gets the new value.
  if (mInterstitialReady == ready) return;
  mInterstitialReady = ready;
  onInterstitialAvailabilityChanged(ready);
}

void LocalAdProvider::SetRewardedReady(bool ready) {
  if (mRewardedReady == ready) return;
  mRewardedReady = ready;
  onRewardedVideoAvailabilityChanged(ready);
}

void LocalAdProvider::LoadBanner(const std::string& placementId, BannerSize, BannerPosition position) {
  if (!mStarted || gMode != Mode::Ready) return;  // nothing to show
  std::string error;
  GameObject* banner = mBanner.Get(error);
  if (!banner) {
    Debug::Log("local ads: no banner: " + error);
    return;
  }
  RectTransform& rt = RectTransform::Of(*banner);
  // Top gives 1, any other position 0. Using it for both anchors and the pivot stretches the strip
  // across the full width, flush with that edge.
  const float edge = position == BannerPosition::Top ? 1.0f : 0.0f;
  rt.SetAnchors({0, edge}, {1, edge});
  rt.SetPivot({0.5f, edge});
  rt.SetAnchoredPosition({0, 0});
  mBannerPlacement = placementId;
  OverlayScreen::Show(*banner);
}

void LocalAdProvider::DestroyBanner(const std::string& placementId) {
  // Only the placement shown last can take the banner down; the object is kept for the next load.
  if (placementId != mBannerPlacement) return;
  if (GameObject* banner = mBanner.Existing()) banner->SetActive(false);
}

void LocalAdProvider::LoadInterstitial() {
  if (mStarted && gMode == Mode::Ready && !mInterstitial.Shown()) SetInterstitialReady(true);
}

void LocalAdProvider::ShowInterstitial() {
  if (!mInterstitialReady) {
    onInterstitialShowFailed(kNoAdsError);
    return;
  }
  std::string error;
  bool built = false;
  GameObject* card = mInterstitial.Get(error, &built);
  // Handlers are bound only to a newly built card; binding on every show would add them again to
  // the same buttons.
  if (card && built) {
    Button* close = ButtonAt(*card, "BtnClose", error);
    Button* body = close ? ButtonAt(*card, "Card", error) : nullptr;
    if (body) {
      close->onClick.Add(this, &LocalAdProvider::OnInterstitialClose);
      body->onClick.Add(this, &LocalAdProvider::OnInterstitialClick);
    } else {
      // A card without handlers must not stay, or the next Get would return it with `built` false
      // and it would be shown with a dead close button.
      mInterstitial.Discard();
      card = nullptr;
    }
  }
  if (!card) {
    onInterstitialShowFailed(error);
    return;
  }
  OverlayScreen::Show(*card);
  onInterstitialShowed(kInterstitialPlacement);
  // Cleared after the card is up: a listener that calls LoadInterstitial from the showed event
  // finds the card on screen and cannot mark it ready again.
  SetInterstitialReady(false);
}

void LocalAdProvider::OnInterstitialClose() {
  // Hide first, because LoadInterstitial refuses while the card is shown.
  if (GameObject* card = mInterstitial.Existing()) card->SetActive(false);
  onInterstitialClosed(kInterstitialPlacement);
  LoadInterstitial();
}

void LocalAdProvider::OnInterstitialClick() { onInterstitialClicked(kInterstitialPlacement); }

void LocalAdProvider::LoadRewardedVideo() {
  if (mStarted && gMode == Mode::Ready && !mRewarded.Shown()) SetRewardedReady(true);
}

void LocalAdProvider::ShowRewardedVideo() {
  if (!mRewardedReady) {
    onRewardedVideoShowFailed(kNoAdsError);
    return;
  }
  std::string error;
  bool built = false;
  GameObject* screen = mRewarded.Get(error, &built);
  if (screen && built) {
    if (RewardedAdView::Wire(*screen, error)) {
      auto* view = screen->GetComponent<RewardedAdView>();
      view->OnRewardMoment = [this] { OnRewardMoment(); };
      view->OnClosed = [this] { OnRewardedClose(); };
      view->OnClicked = [this] { OnRewardedClick(); };
    } else {
      mRewarded.Discard();
      screen = nullptr;
    }
  }
  if (!screen) {
    onRewardedVideoShowFailed(error);
    return;
  }
  screen->GetComponent<RewardedAdView>()->Play();
  onRewardedVideoShowed(kRewardedPlacement);
  SetRewardedReady(false);
  onRewardedVideoStarted(kRewardedPlacement);
}

void LocalAdProvider::OnRewardMoment() {
  // Ended comes before rewarded, and both arrive while the video is still on screen.
  onRewardedVideoEnded(kRewardedPlacement);
  onRewardedVideoRewarded(kRewardedPlacement);
}

void LocalAdProvider::OnRewardedClose() {
  onRewardedVideoClosed(kRewardedPlacement);
  // The view has already hidden itself by now, so the Shown check lets the reload through.
  LoadRewardedVideo();
}

void LocalAdProvider::OnRewardedClick() { onRewardedVideoClicked(kRewardedPlacement); }

}  // namespace sl
