// Textures of the sprite atlases that draw lists name ("SpriteAtlas/GUI.png"),
// loaded from the packaged assets on first use and kept for the whole run.
// An image that cannot be loaded is logged once and then skipped. A gray copy
// of an atlas (for locked or unavailable items) is made on first use too.
#pragma once

#include <SDL.h>

#include <string>
#include <unordered_map>

#include "frontends/sdl/LruCache.h"
#include "frontends/sdl/SdlHandles.h"

namespace sl::sdl {

class SpriteTextures {
 public:
  explicit SpriteTextures(SDL_Renderer* renderer) : mRenderer(renderer) {}

  // The texture of the asset `image` (a path relative to assets/), or nullptr.
  SDL_Texture* Get(const std::string& image, bool grayscale = false);
  size_t size() const { return mTextures.size(); }

  // For drawing into a surface: the image's pixels (ARGB8888), and the part
  // `src` of it scaled once to `w` x `h` and mirrored by `flip` (kept in a
  // bounded cache); nullptr when the image cannot be loaded.
  SDL_Surface* Pixels(const std::string& image, bool grayscale);
  SDL_Surface* Scaled(const std::string& image, bool grayscale, const SDL_Rect& src, int w, int h, int flip);
  static constexpr size_t kMaxScaled = 512;
  static constexpr size_t kMaxScaledBytes = 48u << 20;

 private:
  SDL_Texture* Load(const std::string& image, bool grayscale);
  SurfacePtr Read(const std::string& image, bool grayscale);

  SDL_Renderer* mRenderer;
  std::unordered_map<std::string, TexturePtr> mTextures;  // by name, "#gray" added for gray copies; nullptr: failed
  std::unordered_map<std::string, SurfacePtr> mSurfaces;  // the same images in memory, for scaling
  LruCache<SurfacePtr> mScaled{kMaxScaled, kMaxScaledBytes};
};

}  // namespace sl::sdl
