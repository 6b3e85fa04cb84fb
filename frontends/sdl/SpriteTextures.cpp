#include "frontends/sdl/SpriteTextures.h"

#include <SDL_image.h>

#include "platform/Assets.h"
#include "platform/Debug.h"

namespace sl::sdl {

namespace {

// Luminance in place of colour, alpha kept.
SurfacePtr Gray(SDL_Surface* source) {
  SurfacePtr s{SDL_ConvertSurfaceFormat(source, SDL_PIXELFORMAT_ARGB8888, 0)};
  if (!s || SDL_LockSurface(s.get()) != 0) return nullptr;
  for (int y = 0; y < s->h; ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x) {
      const Uint32 p = row[x];
      const Uint32 r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      const Uint32 l = (r * 77 + g * 150 + b * 29) >> 8;
      row[x] = (p & 0xFF000000u) | (l << 16) | (l << 8) | l;
    }
  }
  SDL_UnlockSurface(s.get());
  return s;
}

}  // namespace

SDL_Texture* SpriteTextures::Get(const std::string& image, bool grayscale) {
  auto it = mTextures.find(grayscale ? image + "#gray" : image);
  if (it != mTextures.end()) return it->second.get();
  return Load(image, grayscale);
}

SDL_Texture* SpriteTextures::Load(const std::string& image, bool grayscale) {
  TexturePtr texture;
  // Asset names are relative; anything that climbs out of the assets folder is not one.
  if (image.empty() || image[0] == '/' || image.find("..") != std::string::npos) {
    if (!grayscale) Debug::Log("sprite image '" + image + "' is not an asset path");
  } else if (SurfacePtr surface{IMG_Load(Assets::Path(image).c_str())}; !surface) {
    if (!grayscale) Debug::Log("cannot load the sprite image " + image + ": " + IMG_GetError());
  } else {
    if (grayscale) surface = Gray(surface.get());
    texture.reset(surface ? SDL_CreateTextureFromSurface(mRenderer, surface.get()) : nullptr);
    if (!texture) {
      Debug::Log("cannot make a texture of " + image + ": " + SDL_GetError());
    } else {
      SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND);
      SDL_SetTextureScaleMode(texture.get(), SDL_ScaleModeLinear);
    }
  }
  return mTextures.emplace(grayscale ? image + "#gray" : image, std::move(texture)).first->second.get();
}

}  // namespace sl::sdl
