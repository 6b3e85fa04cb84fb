// Which of SDL's renderers draws the window. A graphics card's renderer is
// the fastest; where the only OpenGL is a software rasteriser (a machine or
// a virtual display without a GPU), showing a frame through it costs many
// times what drawing it does. There the painter draws straight into the
// window's own surface, with SDL's texture framebuffer switched off so the
// surface goes to the display without OpenGL either.
#pragma once

#include <SDL.h>

#include <string>
#include <string_view>

namespace sl::sdl {

struct RendererChoice {
  bool software = false;
  std::string why;  // for the log: what was found
};

// Whether an OpenGL renderer string names a rasteriser that runs on the CPU.
bool IsSoftwareRasterizer(std::string_view glRenderer);

// Chooses before the window exists: a renderer driver named in SDL_RENDER_DRIVER
// is kept; otherwise a hidden probe window asks SDL's accelerated renderer who
// draws. For a software choice the texture framebuffer is switched off here
// (unless SDL_FRAMEBUFFER_ACCELERATION says otherwise).
RendererChoice ChooseRenderer();

// The window's renderer for a choice; null if SDL cannot make one.
SDL_Renderer* CreateRenderer(SDL_Window* window, const RendererChoice& choice);

}  // namespace sl::sdl
