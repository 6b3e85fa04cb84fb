// Advertising: the switch, the banner, interstitials and rewarded videos as
// the local provider shows them over a bare scene with a "Canvas", every SDK
// handler bound to its callback with its log line, and the full-screen ads
// over the real game scene.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/GameApp.h"
#include "core/GameEvent.h"
#include "core/PlayerPrefManager.h"
#include "model/Model.h"
#include "platform/AdSdk.h"
#include "platform/Button.h"
#include "platform/Canvas.h"
#include "platform/Debug.h"
#include "platform/DeviceClock.h"
#include "platform/FileSystem.h"
#include "platform/HitArea.h"
#include "platform/Image.h"
#include "platform/Input.h"
#include "platform/PreferenceStore.h"
#include "platform/RectTransform.h"
#include "platform/Scene.h"
#include "platform/Text.h"
#include "services/AdsManager.h"
#include "services/BuildSettings.h"
#include "services/LocalAdProvider.h"
#include "services/RewardedAdView.h"
#include "tests/TestSupport.h"

namespace sl {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
// At 60 steps a second this many frames make up kRewardSeconds of scene time, so stepping one
// frame fewer leaves the countdown just short of the reward.
constexpr int kRewardFrames = RewardedAdView::kRewardSeconds * 60;

using Mode = LocalAdProvider::Mode;

// Sets environment variables for one test and restores them after.
class ScopedEnv {
 public:
  // The old value is copied before the variable is overwritten, because the pointer from getenv
  // may not survive setenv. An unset variable is kept as nullopt, which keeps it apart from one
  // set to an empty text.
  void Set(const char* name, const std::string& value) {
    const char* old = std::getenv(name);
    mSaved.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    // Undoing runs backwards so that a name set twice ends at its first value. The banner id goes
    // from unset to 40417 in a SetUp and then to 4041 in a test; backwards that gives 40417, then
    // unset, while forwards would leave 40417 behind.
    for (auto it = mSaved.rbegin(); it != mSaved.rend(); ++it) {
      if (it->second)
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        ::unsetenv(it->first.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> mSaved;
};

// Keeps settings from the developer's shell out of the tests. The old values are not put back, so
// the variables stay unset for whatever runs later in the process.
void ClearSettingsEnv() {
  for (const char* name : {BuildSettings::kAdAppKeyEnv, BuildSettings::kAdBannerIdEnv,
                           BuildSettings::kLeaderboardIdEnv, BuildSettings::kAdModeEnv})
    ::unsetenv(name);
}

// Counts whole-line matches, not substrings; the comparison yields 0 or 1, which is added to the
// total.
size_t CountLog(const std::string& line) {
  size_t n = 0;
  for (const std::string& l : Debug::history()) n += l == line;
  return n;
}

// Index of the first log line equal to `line` at or after `from`, or -1.
int FindLog(const std::string& line, int from = 0) {
  const auto& h = Debug::history();
  // A start at or past the end skips the loop and gives -1. Since -1 lies below every valid index,
  // one comparison with an earlier index checks both that a line exists and that it comes later.
  for (int i = from; i < static_cast<int>(h.size()); ++i)
    if (h[static_cast<size_t>(i)] == line) return i;
  return -1;
}

// One RewardAdsClose event as the game would receive it. The type is filled in for failed videos
// too, so success alone tells whether there is something to pay.
struct Closed {
  bool success;
  RewardType type;
};

// The ad manager over the local provider, in a bare scene that holds only a
// "Canvas"; the preference store lives in a temporary folder.
class AdsTest : public ::testing::Test {
 protected:
  // Prepares the shared state before a test calls Initialize itself, which lets the test choose a
  // mode or add settings first. The events are cleared before the recorder is added at the end,
  // since clearing later would drop it.
  void SetUp() override {
    ClearSettingsEnv();
    GameEvent::ClearAllForTesting();
    Debug::ClearHistory();
    DataFolder::SetPath(dir.path());
    LocalAdProvider::SetMode(Mode::Ready);
    OpenStore();
    scene.MakeCurrent();
    GameObject& canvas = scene.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    canvas.AddComponent<RectTransform>();
    // Something under the ads that a tap would reach if nothing covered it.
    GameObject& game = canvas.AddChild("GameButton");
    RectTransform::Of(game).Stretch();
    game.AddComponent<Image>();
    game.AddComponent<Button>();
    scene.Load();
    // The handler captures the fixture, so it has to be gone before the fixture is destroyed;
    // TearDown clears the events for that reason.
    GameEvent::RewardAdsClose.Add(this, [this](bool success, RewardType type) { closed.push_back({success, type}); });
  }
  // Runs while the members are still alive. PlayerPrefs was given a raw pointer to the store, so
  // it is bound to null here, before the store is destroyed. The mode is shared by the whole
  // process and is set back for the next test.
  void TearDown() override {
    AdSdk::Install(nullptr);
    PlayerPrefs::Bind(nullptr);
    LocalAdProvider::SetMode(Mode::Ready);
    GameEvent::ClearAllForTesting();
  }
  void OpenStore() {
    // Unbinding comes first because the assignment below destroys the old store, and PlayerPrefs
    // would otherwise hold its pointer until the new bind. The new store is constructed before the
    // old one goes, so a restart relies on values that have already reached the file.
    PlayerPrefs::Bind(nullptr);
    store = std::make_unique<PreferenceStore>(dir.file("preferences.json"));
    PlayerPrefs::Bind(store.get());
  }
  // A new start: the store read again from its file, a fresh provider.
  void Restart() {
    // The scene and the log are left as they are; what changes is the store and the state
    // Initialize sets up.
    OpenStore();
    AdsManager::Instance().Initialize(PlayerPrefManager::Instance());
  }
  void Step(int frames) {
    for (int i = 0; i < frames; ++i) scene.Step(kFrame);
  }
  // Usable after Initialize has put the local provider in place. With another agent installed the
  // cast gives null and there is nothing to refer to.
  LocalAdProvider& Local() { return *dynamic_cast<LocalAdProvider*>(AdSdk::Agent()); }
  // Looks in the fixture's own scene, not in whichever scene is current, and gives null for a
  // screen that has not been built.
  GameObject* Screen(const char* name) { return scene.Find(std::string("Canvas/") + name); }
  bool Shown(const char* name) {
    GameObject* s = Screen(name);
    // A screen that was never built and one that is hidden both count as not shown. Tests that
    // need to tell them apart compare Screen with nullptr.
    return s && s->activeInHierarchy();
  }
  // Needs the rewarded screen to exist already, because the lookups are used without a null check.
  std::string CountDown() {
    return scene.Find("Canvas/AdRewarded/Frame/CountDownText")->GetComponent<Text>()->text();
  }

  // The manager is shared by the tests in this process, so its last reward type and success flag
  // can carry over from one to the next. Tests start from Initialize and set the state they depend
  // on.
  AdsManager& ads = AdsManager::Instance();
  // Declared before the store, so it is destroyed after it: the folder object outlives the store
  // that keeps its file there.
  test::TempDir dir;
  std::unique_ptr<PreferenceStore> store;
  Scene scene;
  std::vector<Closed> closed;
};

TEST_F(AdsTest, FirstStartCreatesTheSwitchAsOnAndShowsTheBannerOnceTheSdkHasStarted) {
  // Checks the starting point: without a stored key, the value found after Initialize must have
  // been written by it. The getters below pass false as default, so a true answer cannot come from
  // the default.
  ASSERT_FALSE(PlayerPrefManager::Instance().HasKey("AdsEnable"));
  ads.Initialize(PlayerPrefManager::Instance());
  EXPECT_TRUE(PlayerPrefManager::Instance().HasKey("AdsEnable"));
  EXPECT_TRUE(PlayerPrefManager::Instance().GetBool("AdsEnable", false));
  EXPECT_TRUE(ads.AdsEnable());

  const int success = FindLog("AdsManager Init Success!");
  ASSERT_GE(success, 0);
  // Success is known to be at least 0 here, so a missing line, reported as -1, fails the same
  // comparison as a line logged too early.
  EXPECT_GT(FindLog("I got InterstitialAdReadyEvent: True"), success);
  EXPECT_GT(FindLog("I got RewardedVideoAvailabilityChangedEvent, value = True"), success);

  ASSERT_TRUE(Shown("AdBanner"));
  // A strip along the bottom edge, over the game.
  GameObject* banner = Screen("AdBanner");
  // The world rectangle starts at the lower left corner, so x and y of 0 with the full width of
  // 720 put the strip on the bottom edge.
  const Rect r = RectTransform::Of(*banner).WorldRect();
  EXPECT_FLOAT_EQ(r.x, 0);
  EXPECT_FLOAT_EQ(r.y, 0);
  EXPECT_FLOAT_EQ(r.width, 720);
  EXPECT_LE(r.height, 100);
  EXPECT_GT(banner->GetComponent<Canvas>()->sortingOrder(), 0);
  EXPECT_TRUE(ads.IsInterAdsReady());
  EXPECT_TRUE(ads.IsRewardAdsReady());
}

TEST_F(AdsTest, RemovingAdsStopsBannerAndInterstitialsForGoodWhileRewardedVideosStay) {
  ads.Initialize(PlayerPrefManager::Instance());
  ASSERT_TRUE(Shown("AdBanner"));
  ads.RemoveAds();
  EXPECT_FALSE(Shown("AdBanner")) << "the banner goes at once";
  EXPECT_FALSE(ads.IsInterAdsReady());
  // Separates the two conditions behind IsInterAdsReady: the provider still holds an ad, so the
  // false answer above must come from the switch.
  EXPECT_TRUE(Local().IsInterstitialReady()) << "the SDK still has one; the switch says no";
  ads.PlayInterAds();
  EXPECT_FALSE(Shown("AdInterstitial"));
  ads.PlayBannerAds();
  EXPECT_FALSE(Shown("AdBanner"));
  // Written through to the file at once.
  EXPECT_EQ(PreferenceStore(dir.file("preferences.json")).GetInt("AdsEnable", -1), 0);

  Restart();
  EXPECT_FALSE(ads.AdsEnable());
  EXPECT_GE(FindLog("AdsManager Init Success!"), 0);
  EXPECT_FALSE(Shown("AdBanner")) << "no banner after a restart either";
  EXPECT_FALSE(ads.IsInterAdsReady());
  ASSERT_TRUE(ads.IsRewardAdsReady());
  // Rewarded videos are not tied to the switch: the player asks for them, so they still open with
  // ads removed.
  ads.PlayRewardAds(RewardType::Coin);
  EXPECT_TRUE(Shown("AdRewarded"));
}

TEST_F(AdsTest, AWatchedVideoReportsTheRewardBeforeItIsClosedAndPaysOnClose) {
  ads.Initialize(PlayerPrefManager::Instance());
  ads.PlayRewardAds(RewardType::Coin);
  ASSERT_TRUE(Shown("AdRewarded"));
  EXPECT_EQ(CountDown(), "5");
  EXPECT_FALSE(ads.IsRewardAdsReady()) << "the video on screen is used up";
  EXPECT_EQ(Button::ClickPath("Canvas/GameButton"), Button::ClickResult::Covered) << "the video covers the game";

  // One frame before the end about 0.017 seconds remain and the text still reads "1", so the
  // countdown shows seconds rounded up. The reward belongs to the very next frame.
  Step(kRewardFrames - 1);
  EXPECT_EQ(CountDown(), "1");
  EXPECT_EQ(FindLog("I got RewardedVideoAdRewardedEvent: DefaultRewardedVideo"), -1);
  Step(1);
  EXPECT_EQ(CountDown(), RewardedAdView::kRewardedText);
  // The reward moment just sets the flag. The event that pays waits for the close button, which is
  // why the closed list is still empty here.
  EXPECT_TRUE(ads.RewardSuccess());
  EXPECT_TRUE(closed.empty()) << "nothing is paid before the player closes the video";

  ASSERT_EQ(Button::ClickPath("Canvas/AdRewarded/BtnClose"), Button::ClickResult::Clicked);
  EXPECT_FALSE(Shown("AdRewarded"));
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_TRUE(closed[0].success);
  EXPECT_EQ(closed[0].type, RewardType::Coin);

  // The callbacks in the order the SDK gives them.
  int at = 0;
  // Each search starts behind the previous match, so the lines must appear in this order, though
  // others may lie between them. That matters for the last one: the same "value = True" line was
  // already logged at the start and would match if the search began at 0.
  for (const char* line : {"I got RewardedVideoAdOpenedEvent: DefaultRewardedVideo",
                           "I got RewardedVideoAvailabilityChangedEvent, value = False",
                           "I got RewardedVideoAdStartedEvent: DefaultRewardedVideo",
                           "I got RewardedVideoAdEndedEvent: DefaultRewardedVideo",
                           "I got RewardedVideoAdRewardedEvent: DefaultRewardedVideo",
                           "I got RewardedVideoAdClosedEvent: DefaultRewardedVideo",
                           "I got RewardedVideoAvailabilityChangedEvent, value = True"}) {
    const int found = FindLog(line, at);
    // A missing line gives -1, which is below any start position, so absence and wrong order both
    // stop the test here.
    ASSERT_GE(found, at) << line;
    at = found + 1;
  }
  EXPECT_TRUE(ads.IsRewardAdsReady()) << "the next video has loaded";
}

TEST_F(AdsTest, AVideoClosedBeforeTheRewardMomentPaysNothingAndNeverRewardsLater) {
  ads.Initialize(PlayerPrefManager::Instance());
  // The cases close in on the reward moment from both sides: at once, halfway, one frame early,
  // exactly on time, and long after. The first three must fail and the last two succeed, each with
  // its own reward type reported back.
  struct Case {
    int framesBeforeClose;
    RewardType type;
    bool success;
  } cases[] = {
      {0, RewardType::Map, false},
      {kRewardFrames / 2, RewardType::Hp, false},
      {kRewardFrames - 1, RewardType::Trophy, false},
      {kRewardFrames, RewardType::Coin, true},
      {kRewardFrames * 2, RewardType::Hp, true},
  };
  for (const Case& c : cases) {
    closed.clear();
    // Also shows that closing the previous video, paid or not, made the next one available.
    ASSERT_TRUE(ads.IsRewardAdsReady());
    ads.PlayRewardAds(c.type);
    Step(c.framesBeforeClose);
    ASSERT_EQ(Button::ClickPath("Canvas/AdRewarded/BtnClose"), Button::ClickResult::Clicked);
    Step(kRewardFrames + 10);  // a stopped countdown must not pay afterwards
    // Exactly one event per video, counted after enough extra frames for a whole further
    // countdown. A timer still running after the close would show up as a second entry or a
    // changed flag.
    ASSERT_EQ(closed.size(), 1u) << c.framesBeforeClose;
    EXPECT_EQ(closed[0].success, c.success) << c.framesBeforeClose;
    EXPECT_EQ(closed[0].type, c.type) << c.framesBeforeClose;
    EXPECT_EQ(ads.RewardSuccess(), c.success) << c.framesBeforeClose;
  }
}

TEST_F(AdsTest, TappingTheVideoIsReportedAsAClick) {
  ads.Initialize(PlayerPrefManager::Instance());
  ads.PlayRewardAds(RewardType::Trophy);
  // The click goes to the frame of the video, not to the close button, so it must be logged
  // without ending the video.
  ASSERT_EQ(Button::ClickPath("Canvas/AdRewarded/Frame"), Button::ClickResult::Clicked);
  EXPECT_EQ(CountLog("I got RewardedVideoAdClickedEvent, name = DefaultRewardedVideo"), 1u);
  EXPECT_TRUE(Shown("AdRewarded")) << "a tap does not close the video";
}

TEST_F(AdsTest, WithNothingToShowARewardRequestChangesNothingAndRaisesNothing) {
  ads.Initialize(PlayerPrefManager::Instance());
  // Plays one video to its paid end first, leaving type Hp and a true flag. The refused request
  // further down uses Map, so any overwriting of either value would be noticed.
  ads.PlayRewardAds(RewardType::Hp);
  Step(kRewardFrames);
  Button::ClickPath("Canvas/AdRewarded/BtnClose");
  ASSERT_TRUE(ads.RewardSuccess());
  closed.clear();

  // Changing the mode on a running provider fires its availability callbacks during the call. No
  // frame is stepped before the log is checked, and the rewarded line has to be the last one.
  LocalAdProvider::SetMode(Mode::None);
  EXPECT_EQ(CountLog("I got InterstitialAdReadyEvent: False"), 1u);
  EXPECT_EQ(Debug::history().back(), "I got RewardedVideoAvailabilityChangedEvent, value = False");
  EXPECT_FALSE(ads.IsRewardAdsReady());
  EXPECT_FALSE(ads.IsInterAdsReady());
  EXPECT_FALSE(Shown("AdBanner")) << "no ads means no banner either";
  // The log length is taken after the mode change. Every bound callback logs a line, so an
  // unchanged length shows that the refused requests caused none.
  const size_t lines = Debug::history().size();
  ads.PlayRewardAds(RewardType::Map);
  ads.PlayInterAds();
  Step(kRewardFrames + 1);
  EXPECT_EQ(ads.CurrentRewardType(), RewardType::Hp);
  EXPECT_TRUE(ads.RewardSuccess());
  EXPECT_TRUE(closed.empty());
  EXPECT_EQ(Debug::history().size(), lines) << Debug::history().back();
  EXPECT_FALSE(Shown("AdRewarded"));
  EXPECT_FALSE(Shown("AdInterstitial"));

  // Ads come back when the provider has them again.
  LocalAdProvider::SetMode(Mode::Ready);
  EXPECT_TRUE(ads.IsRewardAdsReady());
  EXPECT_TRUE(ads.IsInterAdsReady());
}

TEST_F(AdsTest, AFailedStartIsLoggedAndAnnouncedWithTheReasonUnchangedAndShowsNoBanner) {
  // Has to come before Initialize, since the start is what fails in this mode. The reason text
  // must then arrive the same in the event and in the log.
  LocalAdProvider::SetMode(Mode::Fail);
  std::vector<std::string> reasons;
  GameEvent::AdsManagerInitFail.Add(this, [&](std::string reason) { reasons.push_back(reason); });
  ads.Initialize(PlayerPrefManager::Instance());
  ASSERT_EQ(reasons.size(), 1u);
  EXPECT_EQ(reasons[0], LocalAdProvider::kFailReason);
  EXPECT_EQ(CountLog(std::string("AdsManager Init Fail! Reason ") + LocalAdProvider::kFailReason), 1u);
  EXPECT_EQ(FindLog("AdsManager Init Success!"), -1);
  // Stricter than Shown being false: the screens must not have been built at all, not merely
  // hidden.
  EXPECT_EQ(Screen("AdBanner"), nullptr);
  EXPECT_FALSE(ads.IsRewardAdsReady());
  EXPECT_FALSE(ads.IsInterAdsReady());
  ads.PlayRewardAds(RewardType::Coin);
  ads.PlayInterAds();
  EXPECT_EQ(Screen("AdRewarded"), nullptr);
  EXPECT_EQ(Screen("AdInterstitial"), nullptr);
  EXPECT_TRUE(closed.empty());

  // Asked directly, the failed SDK says why it shows nothing.
  AdSdk::Agent()->ShowRewardedVideo();
  // These calls go past the manager, which asks for readiness first and would not pass them on.
  // The counts of 1 below also prove that the earlier requests through the manager did not reach
  // the provider.
  AdSdk::Agent()->ShowInterstitial();
  EXPECT_EQ(CountLog(std::string("I got RewardedVideoAdShowFailedEvent, error: ") + LocalAdProvider::kNoAdsError), 1u);
  EXPECT_EQ(CountLog(std::string("I got InterstitialAdShowFailedEvent, code: ") + LocalAdProvider::kNoAdsError), 1u);
}

TEST_F(AdsTest, AnInterstitialIsAFullScreenCardUntilClosedAndThenReloads) {
  ads.Initialize(PlayerPrefManager::Instance());
  ads.PlayInterAds();
  ASSERT_TRUE(Shown("AdInterstitial"));
  EXPECT_EQ(CountLog("I got InterstitialAdOpenedEvent: DefaultInterstitial"), 1u);
  // Opening uses up the loaded ad, so the not-ready line follows the opened line immediately. The
  // second PlayInterAds is refused on that ground.
  EXPECT_EQ(Debug::history().back(), "I got InterstitialAdReadyEvent: False");
  EXPECT_EQ(Button::ClickPath("Canvas/GameButton"), Button::ClickResult::Covered);
  ads.PlayInterAds();  // none ready while this one shows
  EXPECT_EQ(CountLog("I got InterstitialAdOpenedEvent: DefaultInterstitial"), 1u);

  ASSERT_EQ(Button::ClickPath("Canvas/AdInterstitial/Card"), Button::ClickResult::Clicked);
  EXPECT_EQ(CountLog("I got InterstitialAdClickedEvent: DefaultInterstitial"), 1u);
  ASSERT_EQ(Button::ClickPath("Canvas/AdInterstitial/BtnClose"), Button::ClickResult::Clicked);
  EXPECT_FALSE(Shown("AdInterstitial"));
  const int closedAt = FindLog("I got InterstitialAdClosedEvent: DefaultInterstitial");
  ASSERT_GE(closedAt, 0);
  // The search starts at the close because the start had already logged the same ready line.
  // Reloading must therefore happen again, and after the close.
  EXPECT_GT(FindLog("I got InterstitialAdReadyEvent: True", closedAt), closedAt);
  EXPECT_TRUE(ads.IsInterAdsReady());
  EXPECT_TRUE(closed.empty()) << "an interstitial pays nothing";
  // The same tap that was covered while the card was up now reaches the game, so nothing invisible
  // is left lying over it.
  EXPECT_EQ(Button::ClickPath("Canvas/GameButton"), Button::ClickResult::Clicked);
}

TEST_F(AdsTest, WithoutACanvasTheVideoFailsToShowAndNothingFollows) {
  ads.Initialize(PlayerPrefManager::Instance());
  scene.Destroy(scene.Find("Canvas"));
  Step(1);
  // Readiness says that a video is loaded, not that there is a place to show it, so it stays true
  // without a Canvas.
  ASSERT_TRUE(ads.IsRewardAdsReady());
  ads.PlayRewardAds(RewardType::Trophy);
  EXPECT_EQ(Debug::history().back(), "I got RewardedVideoAdShowFailedEvent, error: no Canvas in the scene");
  // Steps past the full reward time to show that no countdown runs unseen after the failed show.
  // Without an opened video there is no close event either.
  Step(kRewardFrames + 1);
  EXPECT_TRUE(closed.empty());
  EXPECT_TRUE(ads.IsRewardAdsReady()) << "the video was never used";
}

TEST_F(AdsTest, ANewSceneGetsItsOwnAdScreens) {
  ads.Initialize(PlayerPrefManager::Instance());
  ads.PlayRewardAds(RewardType::Coin);
  // Builds the ad screen in the first scene and closes it unpaid. The event this raises is of no
  // interest and is cleared, so the count below covers the second video alone.
  Button::ClickPath("Canvas/AdRewarded/BtnClose");
  closed.clear();

  Scene next;
  // The ad screens and the click paths have to resolve in this scene from now on, although the
  // first one still exists with its own AdRewarded object.
  next.MakeCurrent();
  GameObject& canvas = next.CreateObject("Canvas");
  canvas.AddComponent<Canvas>();
  canvas.AddComponent<RectTransform>();
  next.Load();
  ads.PlayRewardAds(RewardType::Hp);
  ASSERT_NE(next.Find("Canvas/AdRewarded"), nullptr);
  EXPECT_TRUE(next.Find("Canvas/AdRewarded")->activeInHierarchy());
  // The fixture's Step drives its own scene, so the countdown in this one has to be stepped by
  // hand.
  for (int i = 0; i < kRewardFrames; ++i) next.Step(kFrame);
  ASSERT_EQ(Button::ClickPath("Canvas/AdRewarded/BtnClose"), Button::ClickResult::Clicked);
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_TRUE(closed[0].success);
  // The new scene is a local and is destroyed when the test ends, so the fixture's scene is made
  // current again while both are alive.
  scene.MakeCurrent();
}

// A provider that records what the manager asks of it and lets a test fire
// any callback.
class FakeAdSdk : public AdSdk {
 public:
  struct Banner {
    std::string placement;
    BannerSize size;
    BannerPosition position;
  };
  // Records the key and reports nothing. The start counts as finished when the test calls
  // onInitSuccess or onInitFail, which lets it look at the state in between.
  void Init(const std::string& appKey) override { initKeys.push_back(appKey); }
  void LoadBanner(const std::string& placementId, BannerSize size, BannerPosition position) override {
    banners.push_back({placementId, size, position});
  }
  void DestroyBanner(const std::string& placementId) override { destroyed.push_back(placementId); }
  // Loading has no effect here: availability changes when a test sets the two ready flags, and no
  // callback follows from that.
  void LoadInterstitial() override {}
  bool IsInterstitialReady() override { return interstitialReady; }
  void ShowInterstitial() override { ++interstitialShows; }
  void LoadRewardedVideo() override {}
  bool IsRewardedVideoAvailable() override { return rewardedReady; }
  void ShowRewardedVideo() override { ++rewardedShows; }

  std::vector<std::string> initKeys;
  std::vector<Banner> banners;
  std::vector<std::string> destroyed;
  // Both start as true so that the manager's readiness check lets requests through; a test sets
  // one to false to see the request stop before the show counter.
  bool interstitialReady = true;
  bool rewardedReady = true;
  int interstitialShows = 0;
  int rewardedShows = 0;
};

// Identifiers of the right shapes, made up for the tests.
const std::string kTestAppKey = "Zx81TestKey0000000000000000000Q9";
const std::string kTestBannerId = "40417";

// The same fixture with valid settings and a recording provider already installed when Initialize
// runs. Tests play the part of the SDK by calling its callbacks through the fake pointer.
class AdsSdkTest : public AdsTest {
 protected:
  void SetUp() override {
    // The base setup comes first because it unsets the settings variables; in the other order the
    // two values below would be lost.
    AdsTest::SetUp();
    env.Set(BuildSettings::kAdAppKeyEnv, kTestAppKey);
    env.Set(BuildSettings::kAdBannerIdEnv, kTestBannerId);
    auto owned = std::make_unique<FakeAdSdk>();
    // The plain pointer is taken before ownership moves to AdSdk. It is good for as long as this
    // provider stays installed and must not be used once another has replaced it.
    fake = owned.get();
    AdSdk::Install(std::move(owned));
  }
  ScopedEnv env;
  FakeAdSdk* fake = nullptr;
};

TEST_F(AdsSdkTest, WithValidSettingsTheInstalledSdkStartsWithTheKeyAndGetsTheBottomBanner) {
  ads.Initialize(PlayerPrefManager::Instance());
  ASSERT_EQ(AdSdk::Agent(), fake) << "the installed provider is kept";
  ASSERT_EQ(fake->initKeys.size(), 1u);
  EXPECT_EQ(fake->initKeys[0], kTestAppKey);
  EXPECT_TRUE(fake->banners.empty()) << "no banner before the SDK reports its start";
  // Fired by hand, so the banner request can be pinned to this callback: none before it, exactly
  // one after it.
  fake->onInitSuccess();
  ASSERT_EQ(fake->banners.size(), 1u);
  EXPECT_EQ(fake->banners[0].placement, kTestBannerId);
  EXPECT_EQ(fake->banners[0].size, AdSdk::BannerSize::Banner);
  EXPECT_EQ(fake->banners[0].position, AdSdk::BannerPosition::Bottom);
  ads.RemoveAds();
  // The banner must be destroyed under the placement it was loaded with, or the SDK could not tell
  // which one is meant.
  EXPECT_EQ(fake->destroyed, std::vector<std::string>{kTestBannerId});
}

TEST_F(AdsSdkTest, WithoutValidSettingsTheLocalProviderServesInsteadOfTheInstalledOne) {
  env.Set(BuildSettings::kAdBannerIdEnv, "4041");  // one digit short
  ads.Initialize(PlayerPrefManager::Instance());
  // The key is still valid here, so one bad setting is enough to turn the installed provider down.
  // The fake pointer is left alone from here on because that provider has been replaced.
  EXPECT_NE(dynamic_cast<LocalAdProvider*>(AdSdk::Agent()), nullptr);
  EXPECT_GE(FindLog("ads: local provider, mode ready"), 0);
}

TEST_F(AdsSdkTest, EveryCallbackReachesItsHandlerOnceWithItsLogLine) {
  ads.Initialize(PlayerPrefManager::Instance());
  ads.BindingEvent();  // binding again must not double anything
  // Pairs each callback with the exact text it must log, including the capitalised True and False
  // and the wording that differs between similar events, such as "code:" and "error:".
  struct Case {
    std::function<void(FakeAdSdk&)> fire;
    const char* line;
  } cases[] = {
      {[](FakeAdSdk& s) { s.onInitSuccess(); }, "AdsManager Init Success!"},
      {[](FakeAdSdk& s) { s.onInitFail("code 508: no network"); }, "AdsManager Init Fail! Reason code 508: no network"},
      {[](FakeAdSdk& s) { s.onInterstitialAvailabilityChanged(true); }, "I got InterstitialAdReadyEvent: True"},
      {[](FakeAdSdk& s) { s.onInterstitialAvailabilityChanged(false); }, "I got InterstitialAdReadyEvent: False"},
      {[](FakeAdSdk& s) { s.onInterstitialShowed("Home"); }, "I got InterstitialAdOpenedEvent: Home"},
      {[](FakeAdSdk& s) { s.onInterstitialShowFailed("509"); }, "I got InterstitialAdShowFailedEvent, code: 509"},
      {[](FakeAdSdk& s) { s.onInterstitialClicked("Home"); }, "I got InterstitialAdClickedEvent: Home"},
      {[](FakeAdSdk& s) { s.onInterstitialClosed("Home"); }, "I got InterstitialAdClosedEvent: Home"},
      {[](FakeAdSdk& s) { s.onRewardedVideoAvailabilityChanged(true); },
       "I got RewardedVideoAvailabilityChangedEvent, value = True"},
      {[](FakeAdSdk& s) { s.onRewardedVideoAvailabilityChanged(false); },
       "I got RewardedVideoAvailabilityChangedEvent, value = False"},
      {[](FakeAdSdk& s) { s.onRewardedVideoShowed("Vid"); }, "I got RewardedVideoAdOpenedEvent: Vid"},
      {[](FakeAdSdk& s) { s.onRewardedVideoShowFailed("520"); }, "I got RewardedVideoAdShowFailedEvent, error: 520"},
      {[](FakeAdSdk& s) { s.onRewardedVideoStarted("Vid"); }, "I got RewardedVideoAdStartedEvent: Vid"},
      {[](FakeAdSdk& s) { s.onRewardedVideoEnded("Vid"); }, "I got RewardedVideoAdEndedEvent: Vid"},
      {[](FakeAdSdk& s) { s.onRewardedVideoRewarded("Vid"); }, "I got RewardedVideoAdRewardedEvent: Vid"},
      {[](FakeAdSdk& s) { s.onRewardedVideoClicked("Vid"); }, "I got RewardedVideoAdClickedEvent, name = Vid"},
      {[](FakeAdSdk& s) { s.onRewardedVideoClosed("Vid"); }, "I got RewardedVideoAdClosedEvent: Vid"},
  };
  for (const Case& c : cases) {
    // Starting from an empty log lets the first line be tied to this one callback. Further lines
    // may follow, but a second copy of the same one would mean the handler had been bound twice.
    Debug::ClearHistory();
    c.fire(*fake);
    ASSERT_FALSE(Debug::history().empty()) << c.line;
    EXPECT_EQ(Debug::history().front(), c.line);
    EXPECT_EQ(CountLog(c.line), 1u) << c.line;
  }
}

TEST_F(AdsSdkTest, TheRewardFlagBelongsToTheVideoPlayedLast) {
  ads.Initialize(PlayerPrefManager::Instance());
  std::vector<std::string> failures;
  GameEvent::AdsManagerInitFail.Add(this, [&](std::string r) { failures.push_back(r); });
  fake->onInitFail("code 508: no network");
  EXPECT_EQ(failures, std::vector<std::string>{"code 508: no network"});

  // Two videos in a row: Trophy is rewarded and closed, giving true with Trophy. Hp then clears
  // the flag and is closed without a reward, giving false with Hp instead of inheriting the
  // earlier success.
  ads.PlayRewardAds(RewardType::Trophy);
  fake->onRewardedVideoRewarded("Vid");
  fake->onRewardedVideoClosed("Vid");
  ads.PlayRewardAds(RewardType::Hp);  // a new video clears the flag
  EXPECT_FALSE(ads.RewardSuccess());
  fake->onRewardedVideoShowFailed("520");  // only logged
  // The failed show must not count as a close, so the list still holds the Trophy entry alone.
  ASSERT_EQ(closed.size(), 1u);
  fake->onRewardedVideoClosed("Vid");
  ASSERT_EQ(closed.size(), 2u);
  EXPECT_TRUE(closed[0].success);
  EXPECT_EQ(closed[0].type, RewardType::Trophy);
  EXPECT_FALSE(closed[1].success);
  EXPECT_EQ(closed[1].type, RewardType::Hp);
  EXPECT_EQ(fake->rewardedShows, 2);

  fake->rewardedReady = false;
  // A request without an available video is dropped before anything is stored: the show count
  // stays at 2 and the type stays Hp rather than becoming Map.
  ads.PlayRewardAds(RewardType::Map);
  EXPECT_EQ(fake->rewardedShows, 2);
  EXPECT_EQ(ads.CurrentRewardType(), RewardType::Hp);
  fake->interstitialReady = false;
  ads.PlayInterAds();
  EXPECT_EQ(fake->interstitialShows, 0);
}

// The ads over the real game: on top of every screen and taking the touches.
class AdsGameTest : public ::testing::Test {
 protected:
  // Mode and clock are set before Boot because the ads start with the game and the banner is
  // expected right after it. One frame is then stepped so that tests see a running scene.
  void SetUp() override {
    ClearSettingsEnv();
    LocalAdProvider::SetMode(Mode::Ready);
    DeviceClock::Pin(DeviceClock::FromCivil(2026, 12, 23, 15, 0));
    test::ResetGameState();
    app = std::make_unique<GameApp>();
    std::string error;
    ASSERT_TRUE(app->Boot(GameOptions{dir.path(), 7, false}, error)) << error;
    app->Step();
  }
  void TearDown() override {
    // The game goes first, while the ad provider and the pinned clock it was running with are
    // still in place.
    app.reset();
    AdSdk::Install(nullptr);
    DeviceClock::Unpin();
  }
  test::TempDir dir;
  std::unique_ptr<GameApp> app;
};

TEST_F(AdsGameTest, TheBannerAndTheVideoDrawOverTheGameScreensAndTheVideoTakesTheirTouches) {
  Scene& scene = app->scene();
  GameObject* banner = scene.Find("Canvas/AdBanner");
  ASSERT_NE(banner, nullptr) << "the banner is shown after the start";
  EXPECT_TRUE(banner->activeInHierarchy());
  GameObject* trophy = scene.Find("Canvas/UIRoot/Hud/BtnTrophy");
  if (!trophy) GTEST_SKIP() << "the heads-up bar is not in the scene yet";
  const Vector2 centre = RectTransform::Of(*trophy).WorldCenter();
  // Casts anew on each call, so the same point can be compared before, during and after the video.
  // A miss gives an empty path, which fails the checks below instead of crashing.
  auto topmost = [&] {
    HitArea* hit = Input::Raycast(centre);
    return hit ? hit->gameObject().path() : std::string();
  };
  // Searching backwards from position 0 tests for a prefix: "Canvas/UIRoot/Hud/BtnTrophy" gives 0,
  // while "Canvas/AdRewarded" gives npos.
  EXPECT_EQ(topmost().rfind("Canvas/UIRoot/", 0), 0u) << topmost();

  AdsManager::Instance().PlayRewardAds(RewardType::Coin);
  ASSERT_NE(scene.Find("Canvas/AdRewarded"), nullptr);
  EXPECT_EQ(topmost(), "Canvas/AdRewarded") << "the video covers every screen";
  EXPECT_EQ(Button::ClickPath("Canvas/AdRewarded/BtnClose"), Button::ClickResult::Clicked);
  // Closing must hand the touch at this point back to the game screens.
  EXPECT_EQ(topmost().rfind("Canvas/UIRoot/", 0), 0u) << topmost();
}

}  // namespace
}  // namespace sl
