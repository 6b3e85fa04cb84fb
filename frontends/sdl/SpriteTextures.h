// Textures of the sprite atlases that draw lists name ("SpriteAtlas/GUI.png"),
// loaded from the packaged assets on first use and kept for the whole run.
// An image that cannot be loaded is logged once and then skipped. A gray copy
// of an atlas (for locked or unavailable items) is made on first use too.
#pragma once

#include <SDL.h>

#include <string>
#include <unordered_map>

#include "frontends/sdl/SdlHandles.h"

namespace sl::sdl {

class SpriteTextures {
 public:
  explicit SpriteTextures(SDL_Renderer* renderer) : mRenderer(renderer) {}

  // The texture of the asset `image` (a path relative to assets/), or nullptr.
  SDL_Texture* Get(const std::string& image, bool grayscale = false);
  size_t size() const { return mTextures.size(); }

 private:
  SDL_Texture* Load(const std::string& image, bool grayscale);

  SDL_Renderer* mRenderer;
  std::unordered_map<std::string, TexturePtr> mTextures;  // by name, "#gray" added for gray copies; nullptr: failed
};

}  // namespace sl::sdl
