// The screens' test scene: the whole game booted through GameApp from the
// shipped assets in a fresh data folder, with a pinned clock, a seeded
// generator and the local ad stand-in. Helpers find and click objects by
// their path under "Canvas", step frames at the fixed headless step, and
// boot a returning player (tutorial done, signed in today) so the menu is
// not covered by the first-run pop-ups.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/GameApp.h"
#include "battle/BattleGameManager.h"
#include "core/GameEvent.h"
#include "core/PlayerPrefManager.h"
#include "model/GameModel.h"
#include "model/Model.h"
#include "model/TutorialModel.h"
#include "platform/Audio.h"
#include "platform/Button.h"
#include "platform/DeviceClock.h"
#include "platform/GameObject.h"
#include "platform/Image.h"
#include "platform/Scene.h"
#include "platform/Screen.h"
#include "platform/SpriteManager.h"
#include "platform/Text.h"
#include "render/DrawList.h"
#include "render/SceneRenderer.h"
#include "services/LocalAdProvider.h"
#include "tests/TestSupport.h"
#include "ui/UIManager.h"

namespace sl::test {

class UIScreenTest : public ::testing::Test {
 protected:
  static constexpr int kFramesPerSecond = 60;

  void SetUp() override {
    DeviceClock::Pin(DeviceClock::FromCivil(2026, 12, 23, 15, 0));
    Screen::Reset();
    LocalAdProvider::SetMode(LocalAdProvider::Mode::None);
  }
  void TearDown() override {
    app.reset();
    DeviceClock::Unpin();
    Screen::Reset();
    LocalAdProvider::SetMode(LocalAdProvider::Mode::Ready);
    AudioPlayer::SetMute(false);
  }

  // A fresh run on the data folder, one frame in.
  void Boot(uint64_t seed = 7) {
    app.reset();
    test::ResetGameState();
    app = std::make_unique<GameApp>();
    std::string error;
    ASSERT_TRUE(app->Boot(GameOptions{dir.path(), seed, false}, error)) << error;
    app->Step();
  }
  // A run of a player who has played before and signed in today.
  void BootReturningPlayer(uint64_t seed = 7) {
    Boot(seed);
    PlayerPrefManager::Instance().SaveBool(TutorialModel::FirstGameKey, false);
    Model::Instance().Game().SetLastSignTicks(DeviceClock::NowTicks());
    PlayerPrefManager::Instance().Save();
    Boot(seed);
    ASSERT_TRUE(Shown(UIBoxType::Main));
    ASSERT_FALSE(Shown(UIBoxType::Tutorial));
    ASSERT_FALSE(Shown(UIBoxType::DailySign));
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) app->Step();
  }
  void StepSeconds(float seconds) { Step(static_cast<int>(seconds * kFramesPerSecond + 0.5f)); }

  // Objects by their path under "Canvas", e.g. "UIRoot/Hud/BtnShop".
  GameObject* Find(const std::string& path) { return app->scene().Find("Canvas/" + path); }
  GameObject& Get(const std::string& path) {
    GameObject* obj = Find(path);
    EXPECT_NE(obj, nullptr) << path;
    if (!obj) throw std::runtime_error("no object " + path);
    return *obj;
  }
  template <class T>
  T& Widget(const std::string& path) {
    T* widget = Get(path).GetComponent<T>();
    if (!widget) throw std::runtime_error("no widget on " + path);
    return *widget;
  }
  std::string TextOf(const std::string& path) { return Widget<Text>(path).text(); }
  bool Active(const std::string& path) { return Get(path).activeInHierarchy(); }
  Button::ClickResult Click(const std::string& path) { return Button::ClickPath("Canvas/" + path); }
  // Clicks and insists that the tap reached the button.
  void Tap(const std::string& path) {
    const Button::ClickResult r = Click(path);
    ASSERT_EQ(r, Button::ClickResult::Clicked) << path << ": " << Button::Describe(r);
  }

  // The frame as a 720 x 1280 phone draws it (output pixels are layout pixels).
  const render::DrawList& Frame() {
    renderer.Build(app->scene(), {720, 1280}, drawn);
    return drawn;
  }
  // Indexes in the last frame of the draws of a sprite of the atlas "GUI".
  std::vector<size_t> DrawsOf(const std::string& sprite) const {
    std::vector<size_t> at;
    const Sprite* s = SpriteManager::Instance().GetSprite("GUI", sprite);
    for (size_t i = 0; s && i < drawn.cmds.size(); ++i)
      if (drawn.cmds[i].type == render::CmdType::Sprite && drawn.cmds[i].src == s->rect) at.push_back(i);
    return at;
  }
  // Indexes in the last frame of the text draws saying exactly `text`.
  std::vector<size_t> TextDraws(const std::string& text) const {
    std::vector<size_t> at;
    for (size_t i = 0; i < drawn.cmds.size(); ++i) {
      const render::DrawCmd& c = drawn.cmds[i];
      if (c.type != render::CmdType::Text) continue;
      std::string said;
      for (uint32_t r = 0; r < c.count; ++r) said += drawn.runs[c.first + r].text;
      if (said == text) at.push_back(i);
    }
    return at;
  }

  bool Shown(UIBoxType t) { return UIManager::instance->IsUIActive(t); }
  static UIManager& UI() { return *UIManager::instance; }
  static GameModel& Game() { return Model::Instance().Game(); }
  static BattleGameManager& Battle() { return *BattleGameManager::Instance; }

  // How many times a cue was played since the last ClearPlayed.
  static int Played(const std::string& cue) {
    const auto& played = AudioPlayer::played();
    return static_cast<int>(std::count(played.begin(), played.end(), cue));
  }

  TempDir dir;
  std::unique_ptr<GameApp> app;
  render::SceneRenderer renderer;
  render::DrawList drawn;
};

}  // namespace sl::test
