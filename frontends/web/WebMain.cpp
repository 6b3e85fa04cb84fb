// The browser front end's side in the module: the game, its frame, its input
// and its cues, driven by the page's script (frontends/web/shell/frontend.js)
// through the functions below. The page owns the loop, the canvas, the sound
// and the storage; this side steps the game, packs each frame's draw list for
// the page to paint and answers the read-only hook.
#include <emscripten/emscripten.h>

#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/FightFixture.h"
#include "app/GameApp.h"
#include "app/ScriptRunner.h"
#include "battle/BattleGameManager.h"
#include "board/Game2048Manager.h"
#include "core/UIBoxType.h"
#include "frontends/sdl/FrameSource.h"
#include "frontends/sdl/Viewport.h"
#include "frontends/web/WebTransport.h"
#include "linkboard/LinkGameManager.h"
#include "model/GameModel.h"
#include "model/Model.h"
#include "platform/Application.h"
#include "platform/Assets.h"
#include "platform/Audio.h"
#include "platform/Canvas.h"
#include "platform/CueSynth.h"
#include "platform/Debug.h"
#include "platform/FileSystem.h"
#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/RectTransform.h"
#include "platform/Scene.h"
#include "platform/Screen.h"
#include "platform/Text.h"
#include "platform/TypedKeys.h"
#include "render/DrawList.h"
#include "render/PackedDrawList.h"
#include "services/BuildSettings.h"
#include "ui/SettingView.h"
#include "ui/UIManager.h"

// The page's side (frontend.js).
EM_JS(void, sl_js_add_cue, (const char* name, const int16_t* samples, int count, int rate), {
  Module.slAddCue(UTF8ToString(name), HEAP16.subarray(samples >> 1, (samples >> 1) + count), rate);
});
EM_JS(void, sl_js_play_cue, (const char* name), { Module.slPlayCue(UTF8ToString(name)); });
EM_JS(void, sl_js_request_sync, (const char* path, int played), { Module.slRequestSync(UTF8ToString(path), played); });
EM_JS(void, sl_js_install, (), { Module.slInstall(); });

namespace sl::web {

namespace {

// Arrow and W A S D keys swipe as on the desktop: a drag of this many surface
// units from over the board's middle, pressed in one frame, released in the next.
constexpr Vector2 kSwipeFrom{360, 380};
constexpr float kSwipeLength = 240;
constexpr size_t kMaxQueuedSwipes = 4;

class WebAudio : public IAudioBackend {
 public:
  void PlayCue(const std::string& name) override { sl_js_play_cue(name.c_str()); }
};

struct WebGame {
  GameApp app;
  sdl::FrameSource source;
  sdl::Viewport viewport{Screen::kDefaultWidth, Screen::kDefaultHeight};
  render::DrawList list;
  render::PackedDrawList packed;
  WebAudio audio;
  std::unique_ptr<FightFixture> fight;
  std::deque<Vector2> keySwipes;
  bool keyPressed = false;
  Vector2 keyEnd;
  bool held[3] = {};
  Vector2 last;
  bool paused = false;
  std::string text;  // the last string handed to the page
};

WebGame* gGame = nullptr;
std::string gServerUrl;  // the game services' base URL the page found, empty for none

Vector2 ToScreen(float outputX, float outputY) { return gGame->viewport.OutputToScreen({outputX, outputY}); }

// A rectangle of screen pixels (origin bottom-left) into output pixels (origin top-left).
void ScreenRectToOutput(Rect r, float* out) {
  const Vector2 topLeft = gGame->viewport.ScreenToOutput({r.x, r.y + r.height});
  out[0] = topLeft.x;
  out[1] = topLeft.y;
  out[2] = r.width;
  out[3] = r.height;
}

void ReleaseAll() {
  for (int b = 0; b < 3; ++b)
    if (gGame->held[b]) {
      Input::InjectPointerUp(gGame->last, b);
      gGame->held[b] = false;
    }
}

void KeySwipesBeforeFrame(WebGame& g) {
  if (g.keyPressed) {
    Input::InjectPointerUp(g.keyEnd);
    g.keyPressed = false;
    return;
  }
  if (g.keySwipes.empty() || g.held[0]) return;  // a finger holding the board goes first
  const Vector2 from = g.viewport.SurfaceToScreen(kSwipeFrom);
  const Vector2 d = g.viewport.SurfaceToScreen(g.keySwipes.front());
  g.keySwipes.pop_front();
  Input::InjectPointerDown(from);
  Input::InjectPointerMove(from + d * 0.5f);
  g.keyEnd = from + d;
  g.keyPressed = true;
}

}  // namespace

}  // namespace sl::web

using namespace sl;
using namespace sl::web;

extern "C" {

// Boots the game on the data folder `dataDir` (already loaded from the
// browser's storage); `bench` 1 starts a running 100-soldier fight.
EMSCRIPTEN_KEEPALIVE int sl_boot(const char* dataDir, int hasSeed, double seed, int bench, int storageOk) {
  if (gGame) return 1;
  Assets::SetRoot("/assets");
  gGame = new WebGame();
  sdl::FrameSource::ApplyViewport(gGame->viewport);
  GameOptions options;
  options.dataDir = dataDir;
  // The page found the game services (online.json or ?server=): requests go through its fetch.
  // Without a server the local stand-ins serve.
  if (!gServerUrl.empty() && !BuildSettings::IsServerUrl(gServerUrl)) {
    std::fprintf(stderr, "swipelegion: the page's server is not an http(s) URL; the local stand-ins serve\n");
    gServerUrl.clear();
  }
  if (!gServerUrl.empty()) {
    HttpTransport::Install(std::make_unique<WebTransport>());
    options.serverUrl = gServerUrl;
  }
  if (hasSeed) options.seed = static_cast<uint64_t>(seed);
  std::string error;
  if (!gGame->app.Boot(options, error)) {
    std::fprintf(stderr, "swipelegion: %s\n", error.c_str());
    return 0;
  }
  Debug::Log("browser: data folder " + std::string(dataDir) + (storageOk ? "" : " in memory only"));
  if (!storageOk) Debug::Log("browser storage refused: progress will not be kept after this page closes");
  // Lasting storage follows every atomic write (the preferences, the ghost record, the leaderboard);
  // the page asks the browser to keep it for good once a game has been played.
  FileSystem::SetWriteListener([model = gGame->app.parts().model](const std::string& path) {
    sl_js_request_sync(path.c_str(), model->Game().PlayCount() > 0 ? 1 : 0);
  });
  for (const std::string& name : CueSynth::CueNames()) {
    const std::vector<int16_t> samples = CueSynth::Synthesize(name);
    sl_js_add_cue(name.c_str(), samples.data(), static_cast<int>(samples.size()), CueSynth::kSampleRate);
  }
  AudioPlayer::SetBackend(&gGame->audio);
  gGame->app.Step();  // start-up
  if (bench) {
    // The fight on show, as after the player's Play: no calendar, menu or hint over it.
    if (UIManager* ui = gGame->app.parts().ui) {
      for (UIBoxType box : {UIBoxType::DailySign, UIBoxType::Tutorial, UIBoxType::Main}) ui->HideBox(box);
      ui->ShowBox(UIBoxType::Game);
    }
    gGame->fight = std::make_unique<FightFixture>(gGame->app, 50);
    if (!gGame->fight->Start(error)) {
      std::fprintf(stderr, "swipelegion: bench: %s\n", error.c_str());
      gGame->fight.reset();
    }
  }
  return 1;
}

// The game services' base URL ("http://host:port"), or "" for none: set by the page before sl_boot.
EMSCRIPTEN_KEEPALIVE void sl_set_server(const char* url) {
  if (!gGame) gServerUrl = url ? url : "";
}

// The canvas's size in device pixels and the safe area's insets in them.
EMSCRIPTEN_KEEPALIVE void sl_resize(int width, int height, float left, float top, float right, float bottom) {
  if (!gGame || width <= 0 || height <= 0) return;
  gGame->viewport = sdl::Viewport(width, height);
  const sdl::Viewport& v = gGame->viewport;
  sdl::FrameSource::ApplyViewport(v);
  // The safe part of the output, cut to the picture, as the game's screen pixels.
  const float x0 = std::max(left, float(v.x())), x1 = std::min(float(width) - right, float(v.x() + v.width()));
  const float y0 = std::max(top, float(v.y())), y1 = std::min(float(height) - bottom, float(v.y() + v.height()));
  if (x1 > x0 && y1 > y0)
    Screen::SetSafeArea({x0 - float(v.x()), float(v.y() + v.height()) - y1, x1 - x0, y1 - y0});
  else
    Screen::ResetSafeArea();
}

// Runs `steps` frames of the fixed step.
EMSCRIPTEN_KEEPALIVE void sl_step(int steps) {
  if (!gGame) return;
  for (int i = 0; i < steps; ++i) {
    KeySwipesBeforeFrame(*gGame);
    if (gGame->fight && gGame->fight->NeedsCare()) {
      std::string error;
      if (!gGame->fight->Care(error)) gGame->fight.reset();
    }
    gGame->app.Step(GameApp::kFixedStep);
  }
}

// Builds and packs the frame; the header of the packed arrays.
EMSCRIPTEN_KEEPALIVE const uint32_t* sl_build() {
  if (!gGame) return nullptr;
  Scene& scene = gGame->app.scene();
  gGame->source.Build(scene, gGame->viewport, gGame->list);
  gGame->packed.Pack(gGame->list);
  return gGame->packed.header();
}

// Pointer input in output pixels: kind 0 down, 1 move, 2 up; button 0 primary.
EMSCRIPTEN_KEEPALIVE void sl_pointer(int kind, float x, float y, int button) {
  if (!gGame || button < 0 || button > 2) return;
  WebGame& g = *gGame;
  g.last = ToScreen(x, y);
  if (kind == 1) {
    Input::InjectPointerMove(g.last);
    return;
  }
  const bool down = kind == 0;
  if (down == g.held[button]) return;  // a repeat of the state it is in
  g.held[button] = down;
  if (down)
    Input::InjectPointerDown(g.last, button);
  else
    Input::InjectPointerUp(g.last, button);
}

// A swipe key: 0 left, 1 right, 2 up, 3 down.
EMSCRIPTEN_KEEPALIVE void sl_key(int direction) {
  if (!gGame || gGame->keySwipes.size() >= kMaxQueuedSwipes) return;
  static constexpr Vector2 kDirections[] = {{-kSwipeLength, 0}, {kSwipeLength, 0}, {0, kSwipeLength}, {0, -kSwipeLength}};
  if (direction >= 0 && direction < 4) gGame->keySwipes.push_back(kDirections[direction]);
}

// A typed key for a screen that takes typing (the transfer code's entry): a
// character code, or -1 Backspace, -2 Enter, -3 Escape, 0 any other key.
// 1 while such a screen is open (the page then keeps the key from swiping).
EMSCRIPTEN_KEEPALIVE int sl_type(int code) {
  if (!gGame || !TypedKeys::Claimed()) return 0;
  using Kind = TypedKeys::Kind;
  if (code > 0 && code < 128) TypedKeys::Inject({Kind::Char, static_cast<char>(code)});
  if (code == -1) TypedKeys::Inject({Kind::Delete});
  if (code == -2) TypedKeys::Inject({Kind::Enter});
  if (code == -3) TypedKeys::Inject({Kind::Cancel});
  return 1;
}

// The page was hidden (1) or shown again (0): the game pauses and flushes its
// progress, as on losing the window's focus.
EMSCRIPTEN_KEEPALIVE void sl_pause(int paused) {
  if (!gGame || (paused != 0) == gGame->paused) return;
  gGame->paused = paused != 0;
  if (gGame->paused) ReleaseAll();
  Application::NotifyPause(gGame->paused);
}

// The browser did not keep the data folder (`why` says how): said to the player as a failed save,
// once, like a file the desktop could not write.
EMSCRIPTEN_KEEPALIVE void sl_storage_failed(const char* why) {
  if (!gGame) return;
  Debug::Log(std::string("browser storage: ") + why);
  SaveStatus::Report(DataFolder::Path(), false, why);
}

// 1 while a game runs (not on the menu, a result or a pause): the page keeps the screen awake then.
EMSCRIPTEN_KEEPALIVE int sl_in_game() {
  if (!gGame) return 0;
  const BattleGameManager* battle = gGame->app.parts().battle;
  return battle && !battle->GamePause ? 1 : 0;
}

// Whether the page can install the game (1) or not (0): the settings show their install button
// while it can, and its press asks the page.
EMSCRIPTEN_KEEPALIVE void sl_set_install(int available) {
  if (!gGame) return;
  SettingView::SetInstallOffer(available ? std::function<void()>([] { sl_js_install(); }) : nullptr);
}

// The hook's dump: the headless `dump` line.
EMSCRIPTEN_KEEPALIVE const char* sl_dump() {
  if (!gGame) return "null";
  gGame->text = ScriptRunner::Dump(gGame->app.parts()).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return gGame->text.c_str();
}

// The output-pixel rectangle (x, y top-left, w, h) of a shown UI object, 1 when found.
EMSCRIPTEN_KEEPALIVE int sl_rect(const char* path, float* out) {
  if (!gGame) return 0;
  Scene& scene = gGame->app.scene();
  GameObject* obj = scene.Find(path);
  if (!obj) obj = scene.Find(std::string("Canvas/") + path);
  if (!obj || !obj->activeInHierarchy()) return 0;
  RectTransform* rect = obj->GetComponent<RectTransform>();
  if (!rect) return 0;
  ScreenRectToOutput(rect->WorldRect(), out);
  return 1;
}

// The texts shown under a UI object, in scene order, as a JSON array ("null" when it is not shown).
EMSCRIPTEN_KEEPALIVE const char* sl_texts(const char* path) {
  if (!gGame) return "null";
  Scene& scene = gGame->app.scene();
  GameObject* obj = scene.Find(path);
  if (!obj) obj = scene.Find(std::string("Canvas/") + path);
  if (!obj || !obj->activeInHierarchy()) return "null";
  nlohmann::json texts = nlohmann::json::array();
  const std::function<void(const GameObject&)> walk = [&](const GameObject& o) {
    if (!o.activeInHierarchy()) return;
    if (const Text* text = o.GetComponent<Text>(); text && text->enabled() && !text->text().empty())
      texts.push_back(text->displayedText());
    for (int i = 0; i < o.childCount(); ++i) walk(*o.GetChild(i));
  };
  walk(*obj);
  gGame->text = texts.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return gGame->text.c_str();
}

// The output-pixel rectangle of cell (x, y) of the board in play, 1 when there is one.
EMSCRIPTEN_KEEPALIVE int sl_cell_rect(int x, int y, float* out) {
  if (!gGame) return 0;
  Vector3 centre;
  float size = 0;
  LinkGameManager* link = gGame->app.parts().link;
  Game2048Manager* board = gGame->app.parts().swipe;
  if (link && link->GridBlockCount() > 0 && link->gameObject().activeInHierarchy()) {
    if (x < 0 || y < 0 || x >= link->GridSize.x || y >= link->GridSize.y) return 0;
    centre = link->gameObject().TransformPoint(link->GridToPosition({x, y}));
    size = link->GridDistance;
  } else if (board && board->Container) {
    if (x < 0 || y < 0 || x >= board->GridSize.x || y >= board->GridSize.y) return 0;
    centre = board->Container->TransformPoint(board->GridToPosition({x, y}));
    size = board->GridDistance;
  } else {
    return 0;
  }
  // Board objects stand in surface units.
  const float s = gGame->viewport.scale();
  const Rect r{(centre.x - size / 2) * s, (centre.y - size / 2) * s, size * s, size * s};
  ScreenRectToOutput(r, out);
  return 1;
}

}  // extern "C"
