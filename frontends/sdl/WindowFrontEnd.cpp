#include "frontends/sdl/WindowFrontEnd.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>

#include "app/GameApp.h"
#include "frontends/sdl/DrawListPainter.h"
#include "frontends/sdl/FrameSource.h"
#include "frontends/sdl/FramePacer.h"
#include "frontends/sdl/FrameStats.h"
#include "frontends/sdl/MixerAudio.h"
#include "frontends/sdl/PointerBridge.h"
#include "frontends/sdl/RendererChoice.h"
#include "frontends/sdl/SdlHandles.h"
#include "frontends/sdl/Viewport.h"
#include "platform/Application.h"
#include "platform/Assets.h"
#include "platform/Audio.h"
#include "platform/Debug.h"

namespace sl::sdl {

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
double Seconds(Clock::time_point t) { return std::chrono::duration<double>(t.time_since_epoch()).count(); }

// Behind a working vsync the loop's own pace is this much above the display's rate.
constexpr double kVsyncCeiling = 1.25;

// SDL and its libraries, shut down in reverse order when the window closes.
struct SdlSession {
  ~SdlSession() {
    if (TTF_WasInit()) TTF_Quit();
    IMG_Quit();
    SDL_Quit();
  }
};

// The window's first size: the one asked for, else 450x800 shrunk to fit the display's usable height.
void InitialSize(const CommandLine& cl, int& w, int& h) {
  if (cl.width > 0 && cl.height > 0) {
    w = cl.width;
    h = cl.height;
    return;
  }
  w = WindowFrontEnd::kDefaultWidth;
  h = WindowFrontEnd::kDefaultHeight;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0) {
    const int room = usable.h - 48;  // the title bar
    if (room < h) {
      h = std::max(WindowFrontEnd::kMinimumHeight, room);
      w = static_cast<int>(std::lround(h * Viewport::kAspect));
    }
  }
}

// Whether there may be a display to open a window on.
bool OnDisplay() {
#ifdef __linux__
  // Nothing to connect to: say so before the display libraries print their own complaints.
  auto set = [](const char* var) { return SDL_getenv(var) && *SDL_getenv(var); };
  if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER")) return false;
#endif
  return true;
}

// SDL falls back to its offscreen driver when no display answers; a window
// there is seen by nobody, so only a driver asked for by name counts.
bool OnDisplayDriver() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver) return false;
  const std::string name = driver;
  if (name != "offscreen" && name != "dummy" && name != "evdev") return true;
  const char* wanted = SDL_getenv("SDL_VIDEODRIVER");
  return wanted && name == wanted;
}

void SetIcon(SDL_Window* window) {
  if (SurfacePtr icon{IMG_Load(Assets::Path("icons/swipelegion.png").c_str())}) SDL_SetWindowIcon(window, icon.get());
}

// A start-up failure's one-line reason as sentences for a message box
// ("the folder ... is in use; close that one first" -> two lines).
std::string StartFailureText(const std::string& error) {
  std::string text = "Swipe Legion cannot start.\n\n";
  bool capital = true;
  for (size_t i = 0; i < error.size(); ++i) {
    if (error.compare(i, 2, "; ") == 0) {
      text += ".\n";
      ++i;
      capital = true;
      continue;
    }
    const char c = error[i];
    text += capital && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    capital = false;
  }
  return text + ".";
}

}  // namespace

int WindowFrontEnd::Run(const CommandLine& cl) {
  // SIGINT and SIGTERM go through the game's own quit request, as in headless runs.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");  // a finger is the primary button
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_APP_NAME, "Swipe Legion");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SdlSession session;
  if (!OnDisplay() || SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0 || !OnDisplayDriver()) {
    std::fprintf(stderr, "swipelegion: no display available; run with --headless (see --help)\n");
    return 1;
  }
  IMG_Init(IMG_INIT_PNG);

  // Before the window: the probe must not leave its OpenGL context on the real window.
  const RendererChoice choice = ChooseRenderer();
  int w = 0, h = 0;
  InitialSize(cl, w, h);
  WindowPtr window{SDL_CreateWindow("Swipe Legion", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                    SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI)};
  if (!window) {
    std::fprintf(stderr, "swipelegion: cannot open a window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_SetWindowMinimumSize(window.get(), kMinimumWidth, kMinimumHeight);
  SetIcon(window.get());
  RendererPtr renderer{CreateRenderer(window.get(), choice)};
  if (!renderer) {
    std::fprintf(stderr, "swipelegion: cannot draw into the window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer.get(), &info);
  const bool vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  // SDL's software renderer draws into the window's surface; the painter then draws there itself.
  const bool software = std::string(info.name) == "software";
  // The loop keeps its own pace at the display's rate. Behind a vsync that works the pace is a
  // ceiling above that rate, so the two never race for the same moment.
  SDL_DisplayMode mode{};
  const double rate =
      FramePacer::RateFor(SDL_GetWindowDisplayMode(window.get(), &mode) == 0 ? mode.refresh_rate : 0);
  FramePacer pacer(1.0 / (software || !vsync ? rate : rate * kVsyncCeiling));
  auto softwareSurface = [&] { return software ? SDL_GetWindowSurface(window.get()) : nullptr; };

  // The game lays itself out for the picture from its first frame on.
  auto viewportNow = [&] {
    int ow = 0, oh = 0, ww = 0, wh = 0;
    SDL_GetRendererOutputSize(renderer.get(), &ow, &oh);
    SDL_GetWindowSize(window.get(), &ww, &wh);
    return std::make_pair(Viewport(ow, oh), Vector2{ww > 0 ? float(ow) / ww : 1.0f, wh > 0 ? float(oh) / wh : 1.0f});
  };
  FrameSource::ApplyViewport(viewportNow().first);

  GameApp app;
  std::string error;
  if (!app.Boot(GameOptions{cl.dataDir, cl.seed, cl.verbose, cl.server, true}, error)) {
    std::fprintf(stderr, "swipelegion: %s\n", error.c_str());
    // Started from a menu there is no terminal to read: the window says it too.
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Swipe Legion", StartFailureText(error).c_str(), window.get());
    return 1;
  }
  char pace[48];
  std::snprintf(pace, sizeof pace, ", paced at %.0f fps", 1 / pacer.period());
  Debug::Log(std::string("window: ") + std::to_string(w) + "x" + std::to_string(h) + ", renderer " + info.name +
             (software ? " into the window's surface" : vsync ? " with vsync" : "") + " (" + choice.why + ")" + pace);

  MixerAudio audio;
  if (audio.Open()) AudioPlayer::SetBackend(&audio);

  Application::InstallSignalHandlers();
  {
    DrawListPainter painter(renderer.get(), softwareSurface());
    FrameSource source;
    PointerBridge pointer;
    render::DrawList list;
    FrameStats stats;
    bool focused = true, minimised = false, paused = false;
    auto updatePause = [&] {
      const bool now = minimised || !focused;
      if (now == paused) return;
      paused = now;
      if (paused) pointer.ReleaseAll();
      Application::NotifyPause(paused);
    };
    Clock::time_point last = Clock::now();
    while (!Application::quitRequested()) {
      for (SDL_Event e; SDL_PollEvent(&e);) {
        switch (e.type) {
          case SDL_QUIT: Application::RequestQuit(); break;
          case SDL_KEYDOWN:
            if (e.key.keysym.sym == SDLK_q && (e.key.keysym.mod & KMOD_CTRL))
              Application::RequestQuit();
            else
              pointer.Handle(e);
            break;
          case SDL_WINDOWEVENT:
            switch (e.window.event) {
              case SDL_WINDOWEVENT_FOCUS_LOST: focused = false; break;
              case SDL_WINDOWEVENT_FOCUS_GAINED: focused = true; break;
              case SDL_WINDOWEVENT_MINIMIZED:
              case SDL_WINDOWEVENT_HIDDEN: minimised = true; break;
              case SDL_WINDOWEVENT_RESTORED:
              case SDL_WINDOWEVENT_SHOWN: minimised = false; break;
              default: break;
            }
            updatePause();
            break;
          case SDL_APP_WILLENTERBACKGROUND:
            minimised = true;
            updatePause();
            break;
          case SDL_APP_DIDENTERFOREGROUND:
            minimised = false;
            updatePause();
            break;
          default: pointer.Handle(e); break;
        }
      }
      if (Application::quitRequested()) break;
      if (minimised) {
        // Nothing to show: wait for the window to come back without spinning.
        SDL_WaitEventTimeout(nullptr, 100);
        last = Clock::now();
        continue;
      }

      const auto [viewport, density] = viewportNow();
      pointer.SetViewport(viewport, density.x, density.y);
      FrameSource::ApplyViewport(viewport);
      pointer.BeforeFrame();

      const Clock::time_point start = Clock::now();
      const float dt = std::clamp(std::chrono::duration<float>(start - last).count(), 0.0f, kMaxFrameTime);
      last = start;
      app.Step(dt);
      const Clock::time_point updated = Clock::now();
      source.Build(app.scene(), viewport, list);
      if (software) painter.SetSoftwareTarget(softwareSurface());
      SDL_SetRenderDrawColor(renderer.get(), 0, 0, 0, 255);
      SDL_RenderClear(renderer.get());
      painter.Paint(list);
      SDL_RenderFlush(renderer.get());
      const Clock::time_point drawn = Clock::now();
      SDL_RenderPresent(renderer.get());
      const Clock::time_point shown = Clock::now();
      if (cl.stats) stats.Add(Seconds(shown), Ms(updated - start), Ms(drawn - updated), Ms(shown - drawn));
      if (const double wait = pacer.Wait(Seconds(shown)); wait > 0)
        std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    }
  }
  app.Quit();
  AudioPlayer::SetBackend(nullptr);
  audio.Close();
  return 0;
}

}  // namespace sl::sdl
