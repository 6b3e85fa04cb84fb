// The test scene of the map, map reward, daily sign-in and shop screens: the
// whole game booted through GameApp in a fresh data folder with a pinned
// clock, as a player starts it. Screens are reached through the screen
// manager's fields and taps go through the checks a real tap meets, so a
// pop-up drawn over a button blocks it as it would on the phone.
// Analytics events go to a recorder installed for the test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/GameApp.h"
#include "core/GameEvent.h"
#include "model/GameModel.h"
#include "model/Model.h"
#include "platform/AnalyticsSdk.h"
#include "platform/Audio.h"
#include "platform/Assets.h"
#include "platform/Button.h"
#include "platform/Canvas.h"
#include "platform/DeviceClock.h"
#include "platform/GameObject.h"
#include "platform/Image.h"
#include "platform/Scene.h"
#include "platform/Text.h"
#include "platform/UILayout.h"
#include "tests/TestSupport.h"
#include "ui/DailySignView.h"
#include "ui/MapRewardView.h"
#include "ui/MapView.h"
#include "ui/ShopView.h"
#include "ui/UIManager.h"

namespace sl::test {

// 8-bit colour as the widgets hold it.
inline Color Rgb(int r, int g, int b) { return Color(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f); }

inline void PrintTo(const Color& c, std::ostream* os) {
  *os << "rgba(" << c.r * 255 << ", " << c.g * 255 << ", " << c.b * 255 << ", " << c.a << ")";
}

// An analytics provider that only writes events down.
class AnalyticsRecorder : public AnalyticsSdk {
 public:
  explicit AnalyticsRecorder(std::shared_ptr<std::vector<std::string>> log) : mLog(std::move(log)) {}
  void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> continuation) override {
    continuation(DependencyStatus::Available);
  }
  void SetAnalyticsCollectionEnabled(bool) override {}
  void LogEvent(const std::string& name, const std::string& parameterName,
                const std::string& parameterValue) override {
    mLog->push_back(name + " " + parameterName + "=" + parameterValue);
  }

 private:
  std::shared_ptr<std::vector<std::string>> mLog;
};

// Wires a screen built from its shipped layout with the object at `path`
// taken out; the reason the wiring gives, or "wired" when it succeeds.
inline std::string WireWithout(const std::string& layout, const std::string& path,
                               bool (*wire)(GameObject&, std::string&)) {
  std::string text;
  if (!Assets::ReadText(layout, text)) return "cannot read " + layout;
  nlohmann::json data = nlohmann::json::parse(text);
  nlohmann::json* node = &data;
  size_t from = 0;
  while (from < path.size()) {
    const size_t slash = path.find('/', from);
    const std::string name = path.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
    nlohmann::json& children = (*node)["children"];
    auto it =
        std::find_if(children.begin(), children.end(), [&](const nlohmann::json& c) { return c["name"] == name; });
    if (it == children.end()) return "the layout has no " + path;
    if (slash == std::string::npos) {
      children.erase(it);
      break;
    }
    node = &*it;
    from = slash + 1;
  }
  Scene scene;
  GameObject& canvas = scene.CreateObject("Canvas");
  canvas.AddComponent<Canvas>();
  std::string error;
  GameObject* screen = UILayout::Build(data, canvas, error);
  if (!screen) return "layout: " + error;
  return wire(*screen, error) ? "wired" : error;
}

class PopupScreenTest : public ::testing::Test {
 protected:
  // Monday 21 December 2026, 10:00.
  static int64_t Monday(int hour = 10) { return DeviceClock::FromCivil(2026, 12, 21, hour, 0); }

  void SetUp() override { DeviceClock::Pin(Monday()); }
  void TearDown() override {
    AnalyticsSdk::Install(nullptr);
    app.reset();
    DeviceClock::Unpin();
  }

  // A fresh process-like run on the data folder, one frame in.
  void Boot() {
    app.reset();
    test::ResetGameState();
    app = std::make_unique<GameApp>();
    std::string error;
    ASSERT_TRUE(app->Boot(GameOptions{dir->path(), 7, false}, error)) << error;
    app->Step();
    AnalyticsSdk::Install(std::make_unique<AnalyticsRecorder>(analytics));
    AudioPlayer::ClearPlayed();
  }
  // A new data folder: the next boot is a first run again.
  void NewPlayer() {
    app.reset();
    dir = std::make_unique<TempDir>();
  }
  // Boots and closes what the start-up opened (tutorial, calendar), leaving the heads-up bar.
  void BootToHud() {
    Boot();
    ui().CloseAll();
  }

  UIManager& ui() { return *UIManager::instance; }
  GameModel& game() { return Model::Instance().Game(); }
  MessageBoxModel& messageBox() { return Model::Instance().MessageBox(); }
  bool Shown(UIBoxType t) { return ui().IsUIActive(t); }

  GameObject& Screen(UIBoxType t) {
    GameObject* screens[kUIBoxTypeCount] = {ui().UIMainframe, ui().UIShop,      ui().UIMessageBox, ui().UIToast,
                                            ui().UIGame,      ui().UIDim,       ui().UIMap,        ui().UIHud,
                                            ui().UIMapReward, ui().UITutorial,  ui().UIDailySign};
    GameObject* screen = screens[static_cast<int>(t)];
    if (!screen) ADD_FAILURE() << "no screen " << ToString(t);
    return *screen;
  }
  template <class T>
  T& View(UIBoxType t) {
    T* view = Screen(t).GetComponent<T>();
    if (!view) ADD_FAILURE() << "screen " << ToString(t) << " has no view";
    return *view;
  }
  GameObject& At(UIBoxType t, const std::string& path) {
    GameObject* obj = Screen(t).Find(path);
    if (!obj) ADD_FAILURE() << "no object " << ToString(t) << "/" << path;
    return *obj;
  }
  template <class T>
  T& WidgetAt(UIBoxType t, const std::string& path) {
    T* widget = At(t, path).GetComponent<T>();
    if (!widget) ADD_FAILURE() << ToString(t) << "/" << path << " has no such widget";
    return *widget;
  }
  // A tap on the button at `path` under the screen, with the checks a real tap meets.
  Button::ClickResult Click(UIBoxType t, const std::string& path) {
    Button* button = At(t, path).GetComponent<Button>();
    return button ? button->SimulateClick() : Button::ClickResult::NoButton;
  }
  void ExpectClick(UIBoxType t, const std::string& path) {
    EXPECT_EQ(Click(t, path), Button::ClickResult::Clicked)
        << ToString(t) << "/" << path << ": " << Button::Describe(Click(t, path));
  }
  int Played(const std::string& cue) {
    int n = 0;
    for (const std::string& c : AudioPlayer::played()) n += c == cue;
    return n;
  }

  std::unique_ptr<TempDir> dir = std::make_unique<TempDir>();
  std::unique_ptr<GameApp> app;
  // Analytics events as "name parameter=value", oldest first.
  std::shared_ptr<std::vector<std::string>> analytics = std::make_shared<std::vector<std::string>>();

};

}  // namespace sl::test
