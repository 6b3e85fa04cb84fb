/*
 * Decides between an accelerated renderer and SDL's software one, then creates it. ChooseRenderer
 * obeys a driver hint, or else probes with a hidden window and, for OpenGL, checks the device name
 * for CPU rasterisers. CreateRenderer applies the result and falls back to software when the
 * accelerated renderer cannot be made.
 */
#include "frontends/sdl/RendererChoice.h"

#include <algorithm>
#include <cctype>

#include "frontends/sdl/SdlHandles.h"

namespace sl::sdl {

namespace {

constexpr unsigned kGlRenderer = 0x1F01;  // GL_RENDERER

std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return out;
}

// The OpenGL renderer string of the context SDL's renderer made current.
std::string GlRendererName() {
  using GetString = const unsigned char* (*)(unsigned);
  // glGetString needs a current context, so this has to run while the probe renderer lives. A
  // missing function or a null name becomes an empty string.
  auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = get ? get(kGlRenderer) : nullptr;
  return name ? reinterpret_cast<const char*>(name) : "";
}

}  // namespace

// Looks for lower-case substrings, so a longer name such as "LLVMpipe (256 bits)" is still found.
// An empty name matches none and counts as hardware.
bool IsSoftwareRasterizer(std::string_view glRenderer) {
  const std::string s = Lower(glRenderer);
  for (const char* cpu : {"llvmpipe", "softpipe", "swrast", "software", "gdi generic", "swiftshader",
                          "basic render driver"})
    if (s.find(cpu) != std::string::npos) return true;
  return false;
}

RendererChoice ChooseRenderer() {
  RendererChoice choice;
  if (const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER); driver && *driver) {
    choice.software = Lower(driver) == "software";
    choice.why = std::string("SDL_RENDER_DRIVER=") + driver;
  } else {
    WindowPtr probe{SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 16, 16, SDL_WINDOW_HIDDEN)};
    // Declared after the window so that it is destroyed before it when the block ends.
    RendererPtr renderer{probe ? SDL_CreateRenderer(probe.get(), -1, SDL_RENDERER_ACCELERATED) : nullptr};
    SDL_RendererInfo info{};
    if (!renderer || SDL_GetRendererInfo(renderer.get(), &info) != 0) {
      choice.software = true;
      choice.why = "no accelerated renderer";
    } else if (std::string_view(info.name).substr(0, 6) == "opengl") {
      // Reached for "opengl" and "opengles2" alike, as only the first six letters are compared.
      const std::string gl = GlRendererName();
      choice.software = IsSoftwareRasterizer(gl);
      choice.why = std::string(info.name) + " on " + (gl.empty() ? "an unknown device" : gl);
    } else {
      choice.why = info.name;
    }
  }
  if (choice.software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  return choice;
}

SDL_Renderer* CreateRenderer(SDL_Window* window, const RendererChoice& choice) {
  if (!choice.software)
    if (SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC)) return r;
  // Set here too because an accelerated choice that failed arrives without ChooseRenderer having
  // set it.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
}

}  // namespace sl::sdl
