/*
 * Turns runs of coloured UTF-8 text into images placed in a box. Drawing first gets a layout,
 * which splits the runs into tokens, wraps them into lines and joins neighbours into pieces, then
 * fetches an image for each piece and copies it to the renderer or the raster. Layouts, piece
 * images and opened font sizes each have their own cache, keyed by strings that must name every
 * input the result depends on. Colour stays out of the layout and alpha out of the image, so
 * recolouring does not wrap again and fading does not render again. Face 0 is the Latin font and
 * sets the line metrics; face 1, if found, fills in for glyphs it lacks.
 */
#include "frontends/sdl/TextPainter.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cmath>
#include <string_view>

#include "platform/Debug.h"
#include "platform/FileSystem.h"

namespace sl::sdl {

namespace {

struct FontFile {
  const char* path;
  int index;  // face inside a collection
};

// Tried from the top, and the first file that can be read and opened wins.
constexpr FontFile kLatinFonts[] = {
    {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 0},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0},
    {"/usr/share/fonts/TTF/DejaVuSans-Bold.ttf", 0},
    {"/usr/share/fonts/dejavu/DejaVuSans-Bold.ttf", 0},
    {"/usr/share/fonts/truetype/freefont/FreeSansBold.ttf", 0},
    {"/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf", 0},
};

constexpr FontFile kCjkFonts[] = {
    {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", 0},
    {"/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc", 0},
    {"/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc", 2},  // the simplified Chinese face
    {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 2},
    {"/usr/share/fonts/noto-cjk/NotoSansCJK-Regular.ttc", 2},
    {"/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf", 0},
};

constexpr char32_t kReplacement = 0xFFFD;

// The next code point of `s` from `i`, which moves past it; a bad sequence
// gives U+FFFD and skips one byte.
char32_t NextCodePoint(std::string_view s, size_t& i) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  // The lead byte's high bits give the sequence length. A stray continuation byte or an invalid
  // lead gives 0.
  int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (len == 0 || i + len > s.size()) {
    ++i;
    return kReplacement;
  }
  // Keeps the payload bits of the lead byte, then each further byte adds six. E6 8F 90 gives 6,
  // then 0x18F, then 0x63D0.
  char32_t cp = len == 1 ? c : c & (0x7F >> len);
  for (int k = 1; k < len; ++k) {
    // Only the lead byte is skipped, so a valid character that follows a cut-off sequence is still
    // read.
    if ((b(i + k) & 0xC0) != 0x80) {
      ++i;
      return kReplacement;
    }
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  // The smallest code point that needs each length. Overlong forms fail here: C0 80 decodes to 0,
  // below the 0x80 that two bytes require. Surrogates and values past U+10FFFF are refused as
  // well.
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return kReplacement;
  }
  i += len;
  return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Ideographs, kana, hangul and their punctuation: a line may break on either side of each.
bool IsWide(char32_t cp) {
  return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7AF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
         (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFFEF) || (cp >= 0x20000 && cp <= 0x3FFFF);
}

bool IsSpace(char32_t cp) { return cp == ' ' || cp == '\t' || cp == 0x3000; }

Uint8 Channel(float v) { return static_cast<Uint8>(std::lround(std::clamp(std::isfinite(v) ? v : 0.0f, 0.0f, 1.0f) * 255)); }

}  // namespace

// The open fonts read from `data` for as long as they live, because the memory stream does not
// copy it. `data` is therefore declared before `probe` and `sizes`, which are destroyed first, and
// must not change once a font is open.
struct TextPainter::Face {
  std::string path;
  int index = 0;
  std::string data;  // the font file, opened at every size from memory
  FontPtr probe;     // asks which glyphs the face has
  LruCache<FontPtr> sizes{48, 48};

  TTF_Font* Open(int points) const {
    SDL_RWops* rw = SDL_RWFromConstMem(data.data(), static_cast<int>(data.size()));
    // The 1 hands the stream to SDL_ttf, which closes it together with the font, or at once if
    // opening fails.
    return rw ? TTF_OpenFontIndexRW(rw, 1, points, index) : nullptr;
  }
};

std::vector<std::string> TextPainter::LatinCandidates() {
  std::vector<std::string> out;
  for (const FontFile& f : kLatinFonts) out.push_back(f.path);
  return out;
}

std::vector<std::string> TextPainter::CjkCandidates() {
  std::vector<std::string> out;
  for (const FontFile& f : kCjkFonts) out.push_back(f.path);
  return out;
}

TextPainter::TextPainter(SDL_Renderer* renderer, SurfaceRaster* raster) : mRenderer(renderer), mRaster(raster) {
  if (!TTF_WasInit() && TTF_Init() != 0) {
    Debug::Log(std::string("text: SDL_ttf does not start: ") + TTF_GetError());
    return;
  }
  // Adds at most one face. Reading a file is not enough: it must also open at a trial size, and
  // that font stays as the probe for glyph lookups.
  auto load = [&](const FontFile* files, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      auto face = std::make_unique<Face>();
      face->path = files[i].path;
      face->index = files[i].index;
      if (!FileSystem::ReadFile(face->path, face->data, FileSystem::kMaxAssetBytes) || face->data.empty()) continue;
      face->probe.reset(face->Open(32));
      if (!face->probe) continue;
      mFaces.push_back(std::move(face));
      return true;
    }
    return false;
  };
  // Returning here keeps index 0 for the Latin face. With a CJK font alone in the list, the
  // fallback test and the line metrics would use the wrong one.
  if (!load(kLatinFonts, std::size(kLatinFonts))) {
    Debug::Log("text: no DejaVu Sans (fonts-dejavu-core) or other Latin font found; texts are not drawn");
    return;
  }
  if (!load(kCjkFonts, std::size(kCjkFonts)))
    Debug::Log("text: no CJK font (fonts-wqy-microhei) found; Chinese texts show as boxes");
  // Points that give one pixel of line height, measured on the Latin face.
  if (FontPtr big{mFaces[0]->Open(100)}) mHeightPerPoint = std::max(0.5f, TTF_FontHeight(big.get()) / 100.0f);
}

// Defined here because Face is an incomplete type in the header.
TextPainter::~TextPainter() {
  mTextures.Clear();
  mFaces.clear();
}

std::vector<std::string> TextPainter::fontPaths() const {
  std::vector<std::string> out;
  for (const auto& f : mFaces) out.push_back(f->path);
  return out;
}

int TextPainter::PointsFor(float pixelHeight) {
  if (!std::isfinite(pixelHeight)) pixelHeight = 16;
  const float px = std::clamp(pixelHeight, 1.0f, float(kMaxPixelSize));
  // Callers ask for a line height in pixels while SDL_ttf takes points. At 1.16 pixels per point,
  // a height of 44 gives 37.9, so 38 points.
  return std::max(1, static_cast<int>(std::lround(px / mHeightPerPoint)));
}

TTF_Font* TextPainter::Font(int face, int points, int outline) {
  Face& f = *mFaces[face];
  // The outline is part of the key because it is a setting of the font object itself; sharing one
  // font would make plain text come out stroked.
  const std::string key = std::to_string(points) + "/" + std::to_string(outline);
  if (FontPtr* found = f.sizes.Find(key)) return found->get();
  FontPtr font{f.Open(points)};
  if (!font) {
    Debug::Log("text: cannot open " + f.path + " at " + std::to_string(points) + " points: " + TTF_GetError());
    return nullptr;
  }
  TTF_SetFontOutline(font.get(), outline);
  return f.sizes.Put(key, std::move(font), 1).get();
}

const TextPainter::Layout& TextPainter::LayoutFor(const render::TextRunCmd* runs, size_t count, float boxWidth,
                                                  float pixelHeight, int outline, render::TextAlign align) {
  // Glyphs are drawn at whole points, but wrapping uses the unrounded size, so rounding cannot
  // move a line break.
  const int points = PointsFor(pixelHeight);
  const float exactPoints = std::clamp(pixelHeight, 1.0f, float(kMaxPixelSize)) / mHeightPerPoint;
  const int wrapWidth = boxWidth > 0 ? static_cast<int>(std::floor(boxWidth)) : 0;
  // Heights are keyed in sixteenths of a pixel, so 34.0 and 34.02 both give 544 and share a
  // layout.
  std::string key = std::to_string(std::lround(pixelHeight * 16)) + '|' + std::to_string(outline) + '|' +
                    std::to_string(static_cast<int>(align)) + '|' + std::to_string(wrapWidth);
  // The separator marks where runs end: "ab" + "c" must not match "a" + "bc", as pieces store run
  // indices that pick the colour.
  for (size_t i = 0; i < count; ++i) (key += '\x1f') += runs[i].text;
  if (Layout* found = mLayouts.Find(key)) return *found;

  // Tokens: words, spaces, single wide glyphs and line breaks, each of one run and one face.
  struct Token {
    std::string text;
    int run = 0, face = 0;
    bool space = false, newline = false, wide = false;
    int width = 0;       // drawn at the rounded size
    float measure = 0;   // at the exact size, for line breaks
  };
  std::vector<Token> tokens;
  for (size_t r = 0; r < count; ++r) {
    const std::string_view s = runs[r].text;
    for (size_t i = 0; i < s.size();) {
      const char32_t cp = NextCodePoint(s, i);
      if (cp == '\r') continue;
      Token t;
      t.run = static_cast<int>(r);
      t.newline = cp == '\n';
      t.space = IsSpace(cp);
      t.wide = IsWide(cp);
      t.face = 0;
      // The fallback is used only if it really has the glyph. A character that both faces lack
      // stays with the Latin face and shows as its missing-glyph box.
      if (!t.newline && mFaces.size() > 1 && !TTF_GlyphIsProvided32(mFaces[0]->probe.get(), cp) &&
          TTF_GlyphIsProvided32(mFaces[1]->probe.get(), cp))
        t.face = 1;
      if (!t.newline) AppendUtf8(t.text, cp == '\t' ? U' ' : cp);
      Token* last = tokens.empty() ? nullptr : &tokens.back();
      // Letters of a word join into one token, as do spaces in a row, while a wide glyph stays
      // alone so that a line can break beside it. "Hi 提示" becomes four tokens: "Hi", " ", "提" and
      // "示".
      if (last && !t.newline && !t.wide && !last->newline && !last->wide && last->run == t.run &&
          last->face == t.face && last->space == t.space)
        last->text += t.text;
      else
        tokens.push_back(std::move(t));
    }
  }
  // Line breaks are decided on widths measured at one large size and scaled,
  // so a text wraps the same way at every window size.
  for (Token& t : tokens) {
    // A height of 34 is 29.31 points at 1.16 pixels per point, so a word 200 pixels wide at 96
    // points measures 200 * 29.31 / 96 = 61.06.
    if (t.newline) continue;
    TTF_Font* font = Font(t.face, points, 0);
    if (font && TTF_SizeUTF8(font, t.text.c_str(), &t.width, nullptr) != 0) t.width = 0;
    int reference = 0;
    TTF_Font* large = Font(t.face, kReferencePoints, 0);
    if (large && TTF_SizeUTF8(large, t.text.c_str(), &reference, nullptr) == 0)
      t.measure = float(reference) * exactPoints / float(kReferencePoints);
    else
      t.measure = float(t.width);
  }

  // Greedy lines: a token that does not fit starts a new line, unless the line is still empty.
  std::vector<std::vector<const Token*>> lines(1);
  std::vector<int> widths(1, 0);
  std::vector<float> measures(1, 0);
  // Trailing spaces would push centred and right-aligned text to the left, so they leave the line
  // along with their widths.
  auto trim = [&] {
    while (!lines.back().empty() && lines.back().back()->space) {
      widths.back() -= lines.back().back()->width;
      measures.back() -= lines.back().back()->measure;
      lines.back().pop_back();
    }
  };
  auto newLine = [&] {
    lines.emplace_back();
    widths.push_back(0);
    measures.push_back(0);
  };
  for (const Token& t : tokens) {
    if (t.newline) {
      trim();
      newLine();
      continue;
    }
    // A break needs something visible on the line already, so a word wider than the box stays
    // whole and sticks out instead of leaving an empty line. Spaces never start a line. Half a
    // pixel is tolerated: in a box of 200, a total of 200.4 fits and 201 wraps.
    const bool hasInk = std::any_of(lines.back().begin(), lines.back().end(), [](const Token* k) { return !k->space; });
    if (wrapWidth > 0 && hasInk && !t.space && measures.back() + t.measure > float(wrapWidth) + 0.5f) {
      trim();
      newLine();
    }
    // This also drops spaces after an explicit newline; only the first line, or text that is not
    // wrapped, keeps its indent.
    if (t.space && wrapWidth > 0 && lines.size() > 1 && lines.back().empty()) continue;  // no indent after a wrap
    lines.back().push_back(&t);
    widths.back() += t.width;
    measures.back() += t.measure;
  }
  trim();

  Layout layout;
  TTF_Font* primary = Font(0, points, 0);
  const int lineHeight = primary ? TTF_FontHeight(primary) : points;
  const int ascent = primary ? TTF_FontAscent(primary) : points;
  for (size_t l = 0; l < lines.size(); ++l) {
    float x = 0;
    // Rounded down to a whole pixel: a 61-pixel line in a box of 200 starts at 69. With no box
    // width, the line is centred on the box's x, and right-aligned text ends there.
    if (align == render::TextAlign::Center) x = std::floor((float(wrapWidth) - float(widths[l])) * 0.5f);
    if (align == render::TextAlign::Right) x = float(wrapWidth - widths[l]);
    size_t open = SIZE_MAX;  // the piece that the next token of the same run and face extends
    for (const Token* t : lines[l]) {
      // Joining tokens back together means fewer images to render and copy. A change of run or
      // face starts a new piece, as one image has one colour and one font.
      if (open != SIZE_MAX && layout.pieces[open].run == t->run && layout.pieces[open].face == t->face) {
        layout.pieces[open].text += t->text;
      } else {
        // Faces differ in ascent: their baselines line up with the Latin face's.
        TTF_Font* font = Font(t->face, points, 0);
        // With a Latin ascent of 30 and a fallback ascent of 28, the fallback piece moves down by
        // 2.
        const float y = float(l) * float(lineHeight) + float(ascent - (font ? TTF_FontAscent(font) : ascent));
        layout.pieces.push_back(Piece{t->text, t->face, t->run, x, y});
        open = layout.pieces.size() - 1;
      }
      x += float(t->width);
    }
  }
  // There is at least one line, so empty text still has the height of one.
  layout.height = float(lines.size()) * float(lineHeight);
  return mLayouts.Put(key, std::move(layout), 1);
}

const TextPainter::Rendered* TextPainter::PieceImage(const Piece& piece, SDL_Color color, int points, int outline) {
  char rgb[16];
  std::snprintf(rgb, sizeof rgb, "%02x%02x%02x", color.r, color.g, color.b);
  // The text comes last, so a '|' inside it cannot be mistaken for a field separator.
  const std::string key = std::to_string(piece.face) + '|' + std::to_string(points) + '|' + std::to_string(outline) +
                          '|' + rgb + '|' + piece.text;
  if (Rendered* found = mTextures.Find(key)) return found;
  TTF_Font* font = Font(piece.face, points, 0);
  // Failures are not cached, so the piece is tried again on the next draw.
  if (!font) return nullptr;
  color.a = 255;  // the alpha is applied when drawing, so one image serves every fade
  SurfacePtr surface{TTF_RenderUTF8_Blended(font, piece.text.c_str(), color)};
  if (!surface) return nullptr;
  if (outline > 0) {
    // The outline is the same text set with a stroked font, the fill laid over its middle.
    TTF_Font* stroked = Font(piece.face, points, outline);
    SurfacePtr ring{stroked ? TTF_RenderUTF8_Blended(stroked, piece.text.c_str(), SDL_Color{24, 20, 30, 255})
                            : nullptr};
    if (ring) {
      // Blending lets the ring show through wherever the fill is transparent; a plain copy would
      // erase it.
      SDL_SetSurfaceBlendMode(surface.get(), SDL_BLENDMODE_BLEND);
      // The stroke adds `outline` pixels on every side, so the fill moves in by that much to sit
      // in the middle.
      SDL_Rect at{outline, outline, surface->w, surface->h};
      SDL_BlitSurface(surface.get(), nullptr, ring.get(), &at);
      surface = std::move(ring);
    }
  }
  Rendered r;
  r.w = surface->w;
  r.h = surface->h;
  if (mRaster) {
    // The raster's Blit takes ARGB8888 images only.
    r.surface.reset(SDL_ConvertSurfaceFormat(surface.get(), SDL_PIXELFORMAT_ARGB8888, 0));
    if (!r.surface) return nullptr;
  } else {
    r.texture.reset(SDL_CreateTextureFromSurface(mRenderer, surface.get()));
    if (!r.texture) return nullptr;
    SDL_SetTextureBlendMode(r.texture.get(), SDL_BLENDMODE_BLEND);
  }
  // Four bytes per pixel count towards the cache's byte limit: a 200x40 piece costs 32000.
  const size_t bytes = static_cast<size_t>(r.w) * static_cast<size_t>(r.h) * 4;
  return &mTextures.Put(key, std::move(r), bytes);
}

void TextPainter::Draw(const render::TextRunCmd* runs, size_t count, Rect box, float fontSize,
                       render::TextAlign align, render::TextVAlign valign, bool outline) {
  if (mFaces.empty() || count == 0 || !std::isfinite(box.x) || !std::isfinite(box.y)) return;
  const float px = std::clamp(std::isfinite(fontSize) ? fontSize : 16.0f, 1.0f, float(kMaxPixelSize));
  const int points = PointsFor(px);
  const int ring = outline ? std::max(1, static_cast<int>(std::lround(px / 14))) : 0;
  // A width that is not finite becomes 0, which turns wrapping off.
  const Layout& layout = LayoutFor(runs, count, std::isfinite(box.width) ? box.width : 0, px, ring, align);
  float top = box.y;
  // Text of height 52 in a box of 80 starts 14 pixels down. Taller text gives a negative offset
  // and sticks out equally above and below.
  if (valign == render::TextVAlign::Middle) top += (box.height - layout.height) * 0.5f;
  if (valign == render::TextVAlign::Bottom) top += box.height - layout.height;
  for (const Piece& piece : layout.pieces) {
    // Colours come from the current runs, since a cached layout may have been made for runs
    // coloured differently.
    const Color c = runs[piece.run].color;
    const Uint8 alpha = Channel(c.a);
    if (alpha == 0) continue;
    const Rendered* image =
        PieceImage(piece, SDL_Color{Channel(c.r), Channel(c.g), Channel(c.b), 255}, points, ring);
    if (!image) continue;
    // Whole pixels keep glyphs as sharp as they were rendered.
    const int x = static_cast<int>(std::lround(box.x + piece.x)) - ring;
    // An outlined image has a margin of `ring` pixels, so it is moved back by that to put the fill
    // where the layout wants it.
    const int y = static_cast<int>(std::lround(top + piece.y)) - ring;
    if (mRaster) {
      mRaster->Blit(image->surface.get(), {0, 0, image->w, image->h}, x, y, SDL_Color{255, 255, 255, alpha});
    } else {
      // Set before every copy, because the texture is shared through the cache and keeps the alpha
      // of its last draw.
      SDL_SetTextureAlphaMod(image->texture.get(), alpha);
      const SDL_Rect dst{x, y, image->w, image->h};
      SDL_RenderCopy(mRenderer, image->texture.get(), nullptr, &dst);
    }
  }
}

}  // namespace sl::sdl
