// The online screens as the desktop draws and types them: while the code
// entry takes typed keys, letters (W, A, S and D too), digits and the
// editing keys go to it instead of swiping; and every online screen drawn
// at phone sizes into PNG files (into $SWIPELEGION_SHOT_DIR when set, so a
// person can look at them).
#include <gtest/gtest.h>
#include <SDL.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "frontends/sdl/FrameSource.h"
#include "frontends/sdl/OffscreenShot.h"
#include "frontends/sdl/PngFile.h"
#include "frontends/sdl/PointerBridge.h"
#include "frontends/sdl/SdlHandles.h"
#include "frontends/sdl/Viewport.h"
#include "platform/TypedKeys.h"
#include "services/LeaderboardView.h"
#include "tests/online_services_fake.h"
#include "tests/ui_screen_fixture.h"
#include "ui/CodeEntryView.h"

namespace sl {
namespace {

using Kind = TypedKeys::Kind;

// Starts from a zeroed event, so no modifier or repeat flag is set unless a test adds it.
SDL_Event Key(SDL_Keycode sym) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = sym;
  return e;
}

// Each key goes through the bridge alone and the queue is read straight after, so a failure
// belongs to the key named in the trace.
TEST(SdlTypedKeysTest, AClaimTurnsKeysIntoTypingAndNoKeySwipes) {
  struct Case {
    SDL_Keycode sym;
    bool handled;
    std::vector<TypedKeys::Key> typed;
  } cases[] = {
      {SDLK_k, true, {{Kind::Char, 'K'}}},
      {SDLK_w, true, {{Kind::Char, 'W'}}},  // a swipe key otherwise
      {SDLK_7, true, {{Kind::Char, '7'}}},
      {SDLK_KP_3, true, {{Kind::Char, '3'}}},
      {SDLK_BACKSPACE, true, {{Kind::Delete}}},
      {SDLK_RETURN, true, {{Kind::Enter}}},
      {SDLK_ESCAPE, true, {{Kind::Cancel}}},
      {SDLK_UP, false, {}},  // neither typing nor, while typing, a swipe
      {SDLK_F1, false, {}},
  };
  sdl::PointerBridge bridge;
  // The claim is static state, not part of the bridge, so it lasts until the Release() below and
  // would otherwise carry over into later tests.
  TypedKeys::Claim();
  for (const Case& c : cases) {
    SCOPED_TRACE(SDL_GetKeyName(c.sym));
    EXPECT_EQ(bridge.Handle(Key(c.sym)), c.handled);
    // Compares the whole list: a key left over from the previous case would fail here as surely as
    // a missing one.
    EXPECT_EQ(TypedKeys::Take(), c.typed);
  }
  TypedKeys::Release();
  // Without the claim W swipes again and nothing is typed.
  EXPECT_TRUE(bridge.Handle(Key(SDLK_w)));
  // Handle() returns true for typing and for swiping alike; the empty queue is what tells the two
  // apart.
  EXPECT_TRUE(TypedKeys::Take().empty());
}

class SdlOnlineScreensTest : public test::UIScreenTest {
 protected:
  // The current services point at a fake local to the test body, which is gone by now, so the
  // pointer is cleared before the base class takes the game down.
  void TearDown() override {
    OnlineServices::SetCurrent(nullptr);
    UIScreenTest::TearDown();
  }
};

// Boots the game afresh for each of 14 screens on 2 phones, brings the screen up, and writes 28
// images.
TEST_F(SdlOnlineScreensTest, EveryOnlineScreenDrawsAtPhoneSizes) {
  struct Phone {
    const char* name;
    int width, height;  // twice the CSS pixels
  } phones[] = {{"pixel7", 824, 1830}, {"iphone13", 780, 1688}};
  // One fake serves all the rounds, so requests from earlier screens may still be listed; back()
  // picks the one just made.
  test::FakeOnlineServices online;
  OnlineLeaderboard board{true, 120, 1234, {}, OnlineRankRow{57, 17, "Player 17", 120}, {}};
  // Scores fall by 40 a rank: 1160 for rank 1, 800 for rank 10.
  for (int64_t r = 1; r <= 10; ++r) board.top.push_back({r, r, "Player " + std::to_string(r * 37), 1200 - 40 * r});
  // Rank 57 takes the 17 of the player's own row above; its neighbours get made-up names, such as
  // "Player 2035" for rank 55 (55 * 37).
  for (int64_t r = 55; r <= 59; ++r)
    board.around.push_back({r, r == 57 ? 17 : r, "Player " + std::to_string(r == 57 ? 17 : r * 37), 178 - r});
  RestoreOffer offer;
  offer.ok = offer.localIsNewer = true;
  offer.localTrophies = 340, offer.localGames = 25, offer.backupTrophies = 120, offer.backupGames = 9;

  const auto settings = [&] {
    Tap("UIRoot/Main/BtnSetting");
    StepSeconds(0.3f);
  };
  // The tap opens the view, then `fill` puts it directly into the wanted state instead of waiting
  // for an answer from the services.
  const auto leaderboard = [&](const std::function<void(LeaderboardView&)>& fill) {
    Tap("UIRoot/Hud/BtnTrophy");
    fill(*app->scene().Find("Canvas/Leaderboard")->GetComponent<LeaderboardView>());
  };
  // These run later, once per phone, each on a newly booted game, so every entry has to navigate
  // from the main screen itself.
  const std::pair<const char*, std::function<void()>> screens[] = {
      {"settings", settings},
      {"backup-wait", [&] { settings(); Tap("UIRoot/Setting/Panel/OnlineRow/BtnBackup"); }},
      {"backup-code", [&] {
         settings();
         Tap("UIRoot/Setting/Panel/OnlineRow/BtnBackup");
         // Calling the stored callback plays the server's answer at once; "backup-wait" leaves it
         // uncalled and so stays waiting.
         online.backupAsks.back()({true, "K7PM-Q2XD", 0, ""});
       }},
      {"backup-failed", [&] {
         settings();
         Tap("UIRoot/Setting/Panel/OnlineRow/BtnBackup");
         online.backupAsks.back()({false, "", 0, "The server cannot be reached."});
       }},
      {"backup-conflict", [&] {
         settings();
         Tap("UIRoot/Setting/Panel/OnlineRow/BtnBackup");
         BackupResult conflict;
         conflict.conflict = true;
         online.backupAsks.back()(conflict);
       }},
      {"code-entry", [&] {
         settings();
         Tap("UIRoot/Setting/Panel/OnlineRow/BtnRestore");
         // Five of the code's eight characters, to show a partly filled entry.
         for (char c : std::string("K7PMQ")) Get("UIRoot/CodeEntry").GetComponent<CodeEntryView>()->Type(c);
       }},
      {"code-entry-waiting", [&] {
         settings();
         Tap("UIRoot/Setting/Panel/OnlineRow/BtnRestore");
         auto* entry = Get("UIRoot/CodeEntry").GetComponent<CodeEntryView>();
         for (char c : std::string("K7PMQ2XD")) entry->Type(c);
         entry->Submit();
       }},
      {"code-entry-failed", [&] {
         settings();
         Tap("UIRoot/Setting/Panel/OnlineRow/BtnRestore");
         auto* entry = Get("UIRoot/CodeEntry").GetComponent<CodeEntryView>();
         for (char c : std::string("K7PMQ2XD")) entry->Type(c);
         entry->Submit();
         // Only the message is set; the other fields keep their defaults.
         RestoreOffer missing;
         missing.message = "No backup has this code.";
         online.restoreAsks.back()(missing);
       }},
      {"restore-question", [&] {
         settings();
         Tap("UIRoot/Setting/Panel/OnlineRow/BtnRestore");
         Get("UIRoot/CodeEntry").GetComponent<CodeEntryView>()->ShowOffer(offer);
       }},
      {"restore-waiting", [&] {
         settings();
         Tap("UIRoot/Setting/Panel/OnlineRow/BtnRestore");
         // Held just around ShowOffer(), so the restore stays pending in this picture, then
         // switched off because "restore-done" uses the same fake and must finish.
         online.holdApply = true;
         RestoreOffer plain = offer;
         plain.localIsNewer = false;
         Get("UIRoot/CodeEntry").GetComponent<CodeEntryView>()->ShowOffer(plain);
         online.holdApply = false;
       }},
      {"restore-done", [&] {
         settings();
         Tap("UIRoot/Setting/Panel/OnlineRow/BtnRestore");
         RestoreOffer plain = offer;
         plain.localIsNewer = false;
         Get("UIRoot/CodeEntry").GetComponent<CodeEntryView>()->ShowOffer(plain);
       }},
      {"leaderboard-loading", [&] { leaderboard([](LeaderboardView& v) { v.ShowLoading(120); }); }},
      {"leaderboard-online", [&] { leaderboard([&](LeaderboardView& v) { v.ShowOnline(board); }); }},
      {"leaderboard-offline", [&] {
         leaderboard([](LeaderboardView& v) { v.ShowOnline(OnlineLeaderboard{false, 120, 0, {}, std::nullopt, {}}); });
       }},
  };
  // Unset and empty both fall back to the test's own directory.
  const char* shotDir = std::getenv("SWIPELEGION_SHOT_DIR");
  const std::string out = shotDir && *shotDir ? std::string(shotDir) : dir.path();
  for (const Phone& p : phones) {
    for (const auto& [name, open] : screens) {
      SCOPED_TRACE(std::string(p.name) + " " + name);
      // Must come before the boot, so the game lays itself out for this picture. At 824x1830 the
      // width limits it: about 824x1465, with bands above and below.
      sdl::FrameSource::ApplyViewport(sdl::Viewport(p.width, p.height));
      BootReturningPlayer();
      // Set before open(), whose taps send their requests to the current services.
      OnlineServices::SetCurrent(&online);
      open();
      StepSeconds(0.5f);
      std::string error;
      sdl::SurfacePtr image{sdl::OffscreenShot::Draw(*app, p.width, p.height, error)};
      // A failed assertion ends the whole test, skipping the remaining screens, while the pixel
      // check below lets them go on.
      ASSERT_TRUE(image) << error;
      const std::string file = out + "/online-" + name + "-" + p.name + ".png";
      ASSERT_TRUE(sdl::PngFile::Write(image.get(), file, error)) << error;
      // The backdrop dims the game: the middle of the picture is drawn, not the black it was cleared to.
      const auto* px = static_cast<const uint32_t*>(image->pixels);
      // The pitch is in bytes and may include padding, so a quarter of it, not the width, is the
      // step between rows. For 824x1830 this reads row 915, column 412.
      const uint32_t mid = px[(p.height / 2) * (image->pitch / 4) + p.width / 2];
      // The mask drops the alpha byte; otherwise opaque black, 0xFF000000, would count as drawn.
      EXPECT_NE(mid & 0xFFFFFF, 0u);
    }
  }
}

}  // namespace
}  // namespace sl
