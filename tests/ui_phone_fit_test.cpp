// The game on the phones it is made for: every text a player reads is at
// least 10 CSS pixels high and every control a finger presses is at least
// 44 CSS pixels in both directions, on every screen and in a fight. The
// frames are drawn at each phone's size in CSS pixels, so what the draw list
// and the hit areas say is what the page shows. Offenders are listed by
// screen and object.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/FightFixture.h"
#include "battle/Building.h"
#include "model/MessageBoxModel.h"
#include "platform/Graphic.h"
#include "platform/Input.h"
#include "platform/RectTransform.h"
#include "platform/Selectable.h"
#include "services/LeaderboardView.h"
#include "services/LocalAdProvider.h"
#include "tests/online_services_fake.h"
#include "tests/ui_screen_fixture.h"
#include "ui/CodeEntryView.h"

namespace sl {
namespace {

constexpr float kMinTextCss = 10;    // font size (em) of readable text
constexpr float kMinTargetCss = 44;  // both sides of a touch target
// Line height over em of the game's Latin face, as the page sets its fonts.
constexpr float kLinePerEm = 1.164f;

struct Phone {
  const char* name;
  int width, height;  // CSS pixels
  Rect safeArea;      // CSS pixels, origin bottom-left
};

const Phone kPhones[] = {
    {"Pixel 7", 412, 915, {0, 0, 412, 915}},
    {"iPhone 13", 390, 844, {0, 34, 390, 844 - 34 - 47}},
};

class PhoneFitTest : public test::UIScreenTest {
 protected:
  // The screen a front end gives the game on that phone: the picture's size,
  // and the safe area cut to the picture.
  void UsePhone(const Phone& p) {
    phone = p;
    const Rect vp = render::SceneRenderer::Viewport({float(p.width), float(p.height)});
    Screen::SetSize(int(vp.width), int(vp.height));
    const float top = float(p.height) - vp.y, bottom = float(p.height) - vp.y - vp.height;  // from the bottom
    const float y0 = std::max(p.safeArea.y, bottom), y1 = std::min(p.safeArea.y + p.safeArea.height, top);
    const float x0 = std::max(p.safeArea.x, vp.x), x1 = std::min(p.safeArea.x + p.safeArea.width, vp.x + vp.width);
    Screen::SetSafeArea({x0 - vp.x, y0 - bottom, x1 - x0, y1 - y0});
  }
  void Settle() { StepSeconds(1.5f); }

  // The texts drawn now that are smaller than readable.
  void CheckTexts(const std::string& where) {
    renderer.Build(app->scene(), {float(phone.width), float(phone.height)}, drawn);
    for (const render::DrawCmd& c : drawn.cmds) {
      if (c.type != render::CmdType::Text || c.color.a <= 0) continue;
      std::string said;
      for (uint32_t r = 0; r < c.count; ++r) said += drawn.runs[c.first + r].text;
      if (said.find_first_not_of(" \n") == std::string::npos) continue;
      const float em = c.fontSize / kLinePerEm;
      if (said.size() > 1 && said[0] == '-' && std::isdigit(static_cast<unsigned char>(said[1]))) ++damageShown;
      minText = std::min(minText, em);
      if (em < kMinTextCss - 0.05f) Offend(where, "text \"" + said + "\"", em);
    }
  }

  // The controls a press would reach now whose hit area is smaller than a fingertip.
  void CheckTargets(const std::string& where) {
    Walk(app->scene().root(), where);
  }

  void Walk(GameObject& obj, const std::string& where) {
    if (!obj.activeInHierarchy()) return;
    if (auto* control = obj.GetComponent<Selectable>(); control && control->IsInteractable()) {
      const Rect r = HitRect(obj, obj);
      const Vector2 centre{r.x + r.width / 2, r.y + r.height / 2};
      if (r.width > 0 && r.height > 0 && Reaches(centre, obj)) {
        const float side = std::min(r.width, r.height);
        minTarget = std::min(minTarget, side);
        if (side < kMinTargetCss - 0.05f) Offend(where, "control " + obj.path(), side);
      }
    }
    for (const auto& child : obj.children()) Walk(*child, where);
  }

  // The union of the hit areas under `obj` whose presses go to `control`.
  static Rect HitRect(GameObject& obj, GameObject& control) {
    Rect u;
    if (&obj != &control && obj.GetComponent<Selectable>()) return u;
    if (!obj.activeInHierarchy()) return u;
    if (auto* g = obj.GetComponent<Graphic>(); g && g->enabled() && g->raycastTarget()) u = g->ScreenRect();
    for (const auto& child : obj.children()) {
      const Rect c = HitRect(*child, control);
      if (c.width <= 0 || c.height <= 0) continue;
      if (u.width <= 0 || u.height <= 0) {
        u = c;
        continue;
      }
      const float x0 = std::min(u.x, c.x), y0 = std::min(u.y, c.y);
      const float x1 = std::max(u.x + u.width, c.x + c.width), y1 = std::max(u.y + u.height, c.y + c.height);
      u = {x0, y0, x1 - x0, y1 - y0};
    }
    return u;
  }

  // A press at `p` goes to `control` (nothing covers it there).
  static bool Reaches(Vector2 p, GameObject& control) {
    HitArea* hit = Input::Raycast(p);
    for (GameObject* o = hit ? &hit->gameObject() : nullptr; o; o = o->parent())
      if (o->GetComponent<Selectable>()) return o == &control;
    return false;
  }

  // Keeps the smallest size of each offender; numbers that change as they are
  // drawn (levels, hit points, damage) count as one text.
  void Offend(const std::string& where, std::string what, float px) {
    if (what.find_first_not_of("text \"0123456789+-") == std::string::npos) what = "text (a number)";
    const std::string key = std::string(phone.name) + ", " + where + ": " + what;
    for (auto& [k, v] : offenders)
      if (k == key) {
        v = std::min(v, px);
        return;
      }
    offenders.emplace_back(key, px);
  }

  void Check(const std::string& where) {
    CheckTexts(where);
    CheckTargets(where);
  }

  Phone phone{};
  std::vector<std::pair<std::string, float>> offenders;
  float minText = 1e9f, minTarget = 1e9f;
  int damageShown = 0;  // frames checked with a base's damage number
};

TEST_F(PhoneFitTest, EveryTextIsReadableAndEveryControlFitsAFingerOnEveryScreen) {
  // The online screens: each case below that needs them puts the service in.
  test::FakeOnlineServices online;
  OnlineServices::SetCurrent(nullptr);
  const auto withOnline = [&] {
    OnlineServices::SetCurrent(&online);
    Tap("UIRoot/Main/BtnSetting");
    StepSeconds(0.3f);
  };
  const auto leaderboard = [&](OnlineLeaderboard board) {
    Tap("UIRoot/Hud/BtnTrophy");
    GameObject* screen = app->scene().Find("Canvas/Leaderboard");
    ASSERT_NE(screen, nullptr);
    screen->GetComponent<LeaderboardView>()->ShowOnline(board);
  };
  OnlineLeaderboard full{true, 120, 123456, {}, OnlineRankRow{57, 17, "Player 17", 120}, {}};
  for (int64_t r = 1; r <= 10; ++r) full.top.push_back({r, r, "Player " + std::to_string(100000 + r), 99999000 - r});
  for (int64_t r = 55; r <= 59; ++r) full.around.push_back({r, r, "Player " + std::to_string(100000 + r), 130 - r});
  for (const Phone& p : kPhones) {
    SCOPED_TRACE(p.name);
    // A new player: the calendar over the menu, then the first game's hint.
    Boot();
    UsePhone(p);
    Settle();
    Check("first start");
    Model::Instance().Game().SetLastSignTicks(DeviceClock::NowTicks());
    UI().HideBox(UIBoxType::DailySign);
    Settle();
    Check("tutorial");

    BootReturningPlayer();
    UsePhone(p);
    Settle();
    Check("menu");
    const std::pair<const char*, std::function<void()>> screens[] = {
        {"settings", [&] { Tap("UIRoot/Main/BtnSetting"); }},
        {"shop", [&] { Tap("UIRoot/Hud/BtnShop"); }},
        {"map", [&] { Tap("UIRoot/Hud/BtnMap"); }},
        {"leaderboard", [&] { Tap("UIRoot/Hud/BtnTrophy"); }},
        {"calendar", [&] { UI().ShowBox(UIBoxType::DailySign); }},
        {"message box", [&] {
           Model::Instance().MessageBox().ShowMessageBox("Map", "Sure to use 200 trophy to unlock map?", true, true,
                                                          true, nullptr, nullptr);
         }},
        {"settings with online services", withOnline},
        {"backup code", [&] {
           withOnline();
           Tap("UIRoot/Setting/Panel/OnlineRow/BtnBackup");
           online.backupAsks.back()({true, "K7PM-Q2XD", 0, ""});
         }},
        {"backup conflict", [&] {
           withOnline();
           Tap("UIRoot/Setting/Panel/OnlineRow/BtnBackup");
           BackupResult conflict;
           conflict.conflict = true;
           online.backupAsks.back()(conflict);
         }},
        {"code entry", [&] {
           withOnline();
           Tap("UIRoot/Setting/Panel/OnlineRow/BtnRestore");
         }},
        {"restore question", [&] {
           withOnline();
           Tap("UIRoot/Setting/Panel/OnlineRow/BtnRestore");
           RestoreOffer offer;
           offer.ok = offer.localIsNewer = true;
           offer.localTrophies = 340, offer.localGames = 25, offer.backupTrophies = 120, offer.backupGames = 9;
           Get("UIRoot/CodeEntry").GetComponent<CodeEntryView>()->ShowOffer(offer);
         }},
        {"online leaderboard", [&] { leaderboard(full); }},
        {"offline leaderboard", [&] { leaderboard(OnlineLeaderboard{false, 120, 0, {}, std::nullopt, {}}); }},
    };
    for (const auto& [name, open] : screens) {
      BootReturningPlayer();
      UsePhone(p);
      Settle();
      open();
      Settle();
      Check(name);
      OnlineServices::SetCurrent(nullptr);
    }

    // A fight with soldiers of every side, their badges, bars and damage numbers.
    LocalAdProvider::SetMode(LocalAdProvider::Mode::Ready);
    BootReturningPlayer();
    UsePhone(p);
    UI().HideBox(UIBoxType::Main);
    UI().ShowBox(UIBoxType::Game);
    FightFixture fight(*app, 12);
    std::string error;
    ASSERT_TRUE(fight.Start(error)) << error;
    // Both bases take a hit too, and show their damage numbers.
    damageShown = 0;
    for (int i = 0; i < 16; ++i) {
      if (i == 4) {
        Battle().EnemyBuilding->OnAttack(25);
        Battle().PlayerBuilding->OnAttack(25);
      }
      for (int f = 0; f < 15; ++f) {
        if (fight.NeedsCare()) {
          ASSERT_TRUE(fight.Care(error)) << error;
        }
        fight.Step();
      }
      Check("fight");
    }
    EXPECT_GT(damageShown, 0) << "no damage number was drawn";
    Battle().GameFail();
    Settle();
    Check("result");
  }
  std::ostringstream all;
  all.precision(3);
  for (const auto& [what, px] : offenders) all << "\n  " << what << " is " << px << " px";
  std::printf("[ phone fit ] smallest text %.1f px, smallest target %.1f px\n", minText, minTarget);
  EXPECT_TRUE(offenders.empty()) << offenders.size() << " too small:" << all.str();
}

}  // namespace
}  // namespace sl
