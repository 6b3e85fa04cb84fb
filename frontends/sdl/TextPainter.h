// Draws the text commands of a draw list with SDL_ttf: DejaVu Sans for
// Latin text and a CJK font for the glyphs it lacks ("提示"), chosen glyph by
// glyph; colour runs; lines broken at newlines and wrapped to the box;
// horizontal and vertical alignment; an optional dark outline.
//
// Rendering glyphs is slow next to copying a texture, so the textures of
// text pieces are kept by (string, font, size, colour, outline) and laid-out
// lines by their whole input, both in bounded caches that forget the least
// recently drawn entries.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "frontends/sdl/LruCache.h"
#include "frontends/sdl/SdlHandles.h"
#include "frontends/sdl/SurfaceRaster.h"
#include "render/DrawList.h"

namespace sl::sdl {

class TextPainter {
 public:
  static constexpr size_t kMaxTextures = 1024;
  static constexpr size_t kMaxTextureBytes = 48u << 20;
  static constexpr size_t kMaxLayouts = 512;
  static constexpr int kMaxPixelSize = 512;
  static constexpr int kReferencePoints = 96;  // where line breaks are measured
  // The outline ring is the pixel size over this, at least one pixel.
  static constexpr float kOutlineDivisor = 24;

  // Finds the fonts; without a Latin font no text is drawn (logged once).
  // With a raster, texts are copied into its surface instead of drawn by the renderer.
  explicit TextPainter(SDL_Renderer* renderer, SurfaceRaster* raster = nullptr);
  ~TextPainter();
  TextPainter(const TextPainter&) = delete;
  TextPainter& operator=(const TextPainter&) = delete;

  // Draws `count` runs in `box` (output pixels, origin top-left).
  void Draw(const render::TextRunCmd* runs, size_t count, Rect box, float fontSize, render::TextAlign align,
            render::TextVAlign valign, bool outline);

  bool hasFont() const { return !mFaces.empty(); }
  bool hasCjkFont() const { return mFaces.size() > 1; }
  // The font files in use, Latin first.
  std::vector<std::string> fontPaths() const;
  size_t cachedTextures() const { return mTextures.size(); }

  // Font files looked for, in order of preference.
  static std::vector<std::string> LatinCandidates();
  static std::vector<std::string> CjkCandidates();

 private:
  struct Face;
  struct Piece {  // one texture's worth of text: one run, one font, one line
    std::string text;
    int face = 0;
    int run = 0;
    float x = 0, y = 0;  // from the block's top-left corner (before the outline margin)
  };
  struct Layout {
    std::vector<Piece> pieces;
    float height = 0;
  };

  TTF_Font* Font(int face, int points, int outline);
  const Layout& LayoutFor(const render::TextRunCmd* runs, size_t count, float boxWidth, float pixelHeight,
                          int outline, render::TextAlign align);
  // The rendered piece: a texture, or for a raster the image itself.
  struct Rendered {
    TexturePtr texture;
    SurfacePtr surface;
    int w = 0, h = 0;
  };
  const Rendered* PieceImage(const Piece& piece, SDL_Color color, int points, int outline);
  int PointsFor(float pixelHeight);

  SDL_Renderer* mRenderer;
  SurfaceRaster* mRaster;
  std::vector<std::unique_ptr<Face>> mFaces;  // 0: Latin, 1: CJK fallback
  float mHeightPerPoint = 1.16f;
  LruCache<Rendered> mTextures{kMaxTextures, kMaxTextureBytes};
  LruCache<Layout> mLayouts{kMaxLayouts, kMaxLayouts};
};

}  // namespace sl::sdl
