/*
 * Runs a game session without a display and saves its last frame as a picture. Run starts SDL,
 * sets the screen size, boots the game, plays the optional script and steps the requested frames,
 * then has Draw paint the scene into a memory surface that PngFile writes. A failure sets the exit
 * code, and the stages after it are skipped.
 */
#include "frontends/sdl/OffscreenShot.h"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <iostream>

#include "app/GameApp.h"
#include "app/ScriptRunner.h"
#include "frontends/sdl/DrawListPainter.h"
#include "frontends/sdl/FrameSource.h"
#include "frontends/sdl/PngFile.h"
#include "frontends/sdl/SdlHandles.h"
#include "frontends/sdl/Viewport.h"

namespace sl::sdl {

SDL_Surface* OffscreenShot::Draw(GameApp& app, int width, int height, std::string& error) {
  SurfacePtr surface{SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888)};
  if (!surface) {
    error = std::string("cannot make a ") + std::to_string(width) + "x" + std::to_string(height) +
            " image: " + SDL_GetError();
    return nullptr;
  }
  // The renderer draws into the surface's pixels without owning them, so the surface has to
  // outlive it.
  RendererPtr renderer{SDL_CreateSoftwareRenderer(surface.get())};
  if (!renderer) {
    error = std::string("cannot draw offscreen: ") + SDL_GetError();
    return nullptr;
  }
  {
    const Viewport viewport(width, height);
    DrawListPainter painter(renderer.get(), surface.get());
    FrameSource source;
    render::DrawList list;
    source.Build(app.scene(), viewport, list);
    SDL_SetRenderDrawColor(renderer.get(), 0, 0, 0, 255);
    SDL_RenderClear(renderer.get());
    painter.Paint(list);
    // SDL may still hold queued commands; the flush puts them on the surface before the renderer
    // goes.
    SDL_RenderFlush(renderer.get());
  }  // the painter's textures go before their renderer
  renderer.reset();
  // The caller now owns the surface and has to free it.
  return surface.release();
}

int OffscreenShot::Run(const CommandLine& cl) {
  const int width = cl.width > 0 ? cl.width : kDefaultWidth;
  const int height = cl.height > 0 ? cl.height : kDefaultHeight;
  // Nothing here needs a display: the software renderer draws into memory.
  if (SDL_Init(0) != 0) {
    std::fprintf(stderr, "swipelegion: SDL does not start: %s\n", SDL_GetError());
    return 1;
  }
  IMG_Init(IMG_INIT_PNG);
  int code = 0;
  {
    // Set before the app is built, so boot and the steps run at the picture's size.
    FrameSource::ApplyViewport(Viewport(width, height));
    GameApp app;
    std::string error;
    // A fixed seed unless one is given: the same command draws the same picture.
    if (!app.Boot(GameOptions{cl.dataDir, cl.seed.value_or(1), cl.verbose}, error)) {
      std::fprintf(stderr, "swipelegion: %s\n", error.c_str());
      code = 1;
    } else {
      int64_t frames = cl.frames.value_or(1);
      if (!cl.script.empty()) {
        if (!ScriptRunner::RunSession(app, cl.script, std::cout, error)) {
          std::fprintf(stderr, "swipelegion: script %s: %s\n", cl.script.c_str(), error.c_str());
          code = 2;
        }
      }
      // A failed script leaves code at 2, so neither the steps nor the drawing happen, but Quit
      // still runs.
      for (int64_t i = 0; code == 0 && i < frames; ++i) app.Step();
      if (code == 0) {
        SurfacePtr image{Draw(app, width, height, error)};
        if (!image || !PngFile::Write(image.get(), cl.screenshot, error)) {
          std::fprintf(stderr, "swipelegion: screenshot: %s\n", error.c_str());
          code = 1;
        }
      }
      app.Quit();
    }
  }
  // The block above has already destroyed the app and the image, before the libraries shut down.
  if (TTF_WasInit()) TTF_Quit();
  IMG_Quit();
  SDL_Quit();
  return code;
}

}  // namespace sl::sdl
