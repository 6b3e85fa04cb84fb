/*
 * Loads sprite images and keeps them in three caches: textures for the renderer, whole images in
 * memory, and scaled parts of those. Get goes through Load and Scaled through Pixels, and both end
 * in Read, which alone opens files and makes the gray copy. The first two caches also store
 * nullptr for an image that failed, so it is not tried again. The caches own what is returned, and
 * a result of Scaled may be dropped once later calls fill its bounded cache.
 */
#include "frontends/sdl/SpriteTextures.h"

#include <SDL_image.h>

#include <algorithm>

#include "platform/Assets.h"
#include "platform/Debug.h"

namespace sl::sdl {

namespace {

// Luminance in place of colour, alpha kept.
SurfacePtr Gray(SDL_Surface* source) {
  // Works on a converted copy, so the shifts below fit any file format and the source stays as it
  // was.
  SurfacePtr s{SDL_ConvertSurfaceFormat(source, SDL_PIXELFORMAT_ARGB8888, 0)};
  if (!s || SDL_LockSurface(s.get()) != 0) return nullptr;
  for (int y = 0; y < s->h; ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x) {
      const Uint32 p = row[x];
      const Uint32 r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      // The weights add up to 256, so white stays 255, while pure red becomes 76.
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

SurfacePtr SpriteTextures::Read(const std::string& image, bool grayscale) {
  // Asset names are relative; anything that climbs out of the assets folder is not one.
  // Failures are logged once, for the colour copy.
  if (image.empty() || image[0] == '/' || image.find("..") != std::string::npos) {
    if (!grayscale) Debug::Log("sprite image '" + image + "' is not an asset path");
    return nullptr;
  }
  SurfacePtr surface{IMG_Load(Assets::Path(image).c_str())};
  if (!surface) {
    if (!grayscale) Debug::Log("cannot load the sprite image " + image + ": " + IMG_GetError());
    return nullptr;
  }
  // The move must be spelled out, because a conditional expression does not move a local variable
  // by itself.
  return grayscale ? Gray(surface.get()) : std::move(surface);
}

SDL_Texture* SpriteTextures::Load(const std::string& image, bool grayscale) {
  TexturePtr texture;
  if (SurfacePtr surface = Read(image, grayscale)) {
    texture.reset(SDL_CreateTextureFromSurface(mRenderer, surface.get()));
    if (!texture) {
      Debug::Log("cannot make a texture of " + image + ": " + SDL_GetError());
    } else {
      SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND);
      SDL_SetTextureScaleMode(texture.get(), SDL_ScaleModeLinear);
    }
  }
  // Stored even when null, under the same key that Get looks up.
  return mTextures.emplace(grayscale ? image + "#gray" : image, std::move(texture)).first->second.get();
}

SDL_Surface* SpriteTextures::Pixels(const std::string& image, bool grayscale) {
  const std::string key = grayscale ? image + "#gray" : image;
  auto it = mSurfaces.find(key);
  if (it != mSurfaces.end()) return it->second.get();
  SurfacePtr pixels;
  if (SurfacePtr read = Read(image, grayscale))
    pixels.reset(SDL_ConvertSurfaceFormat(read.get(), SDL_PIXELFORMAT_ARGB8888, 0));
  return mSurfaces.emplace(key, std::move(pixels)).first->second.get();
}

SDL_Surface* SpriteTextures::Scaled(const std::string& image, bool grayscale, const SDL_Rect& src, int w, int h,
                                    int flip) {
  // The limit is 4194304 pixels, so 2048 x 2048 is the largest square allowed.
  if (w <= 0 || h <= 0 || static_cast<long>(w) * h > (4L << 20)) return nullptr;
  // Everything that changes the pixels is in the key, for example "a.png#gray|0,0,32,32|64x64|1".
  const std::string key = image + (grayscale ? "#gray|" : "|") + std::to_string(src.x) + ',' + std::to_string(src.y) +
                          ',' + std::to_string(src.w) + ',' + std::to_string(src.h) + '|' + std::to_string(w) + 'x' +
                          std::to_string(h) + '|' + std::to_string(flip);
  if (SurfacePtr* found = mScaled.Find(key)) return found->get();
  SDL_Surface* pixels = Pixels(image, grayscale);
  if (!pixels) return nullptr;
  SurfacePtr scaled{SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888)};
  if (!scaled) return nullptr;
  SDL_Rect from = src;
  if (w == src.w && h == src.h) {
    // Copies the alpha as it is; blending onto the empty surface would darken the half-transparent
    // pixels. The mode stays set on the cached image.
    SDL_SetSurfaceBlendMode(pixels, SDL_BLENDMODE_NONE);
    SDL_BlitSurface(pixels, &from, scaled.get(), nullptr);
  } else if (SDL_SoftStretchLinear(pixels, &from, scaled.get(), nullptr) != 0) {
    return nullptr;
  }
  auto* px = static_cast<Uint32*>(scaled->pixels);
  const int stride = scaled->pitch / 4;
  if (flip & SDL_FLIP_HORIZONTAL)
    for (int y = 0; y < h; ++y) std::reverse(px + y * stride, px + y * stride + w);
  // Swaps rows from the outside in; with an odd height the middle row stays in place.
  if (flip & SDL_FLIP_VERTICAL)
    for (int y = 0; y < h / 2; ++y) std::swap_ranges(px + y * stride, px + y * stride + w, px + (h - 1 - y) * stride);
  // The last argument is the size in bytes: 64 x 64 gives 16384.
  return mScaled.Put(key, std::move(scaled), static_cast<size_t>(w) * static_cast<size_t>(h) * 4).get();
}

}  // namespace sl::sdl
