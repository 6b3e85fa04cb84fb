// The front end's pieces in the test process: draw lists painted by the
// software renderer and read back pixel by pixel, text layout and its cache,
// the letterbox and its coordinate conversions, window input reaching the
// game's board, the synthesised cues, and the frame time of a full battle.
#include <gtest/gtest.h>
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <numeric>
#include <set>
#include <sstream>

#include "app/GameApp.h"
#include "app/ScriptRunner.h"
#include "battle/BattleGameManager.h"
#include "core/GameEvent.h"
#include "platform/CueSynth.h"
#include "frontends/sdl/DrawListPainter.h"
#include "frontends/sdl/FrameSource.h"
#include "frontends/sdl/FramePacer.h"
#include "frontends/sdl/FrameStats.h"
#include "frontends/sdl/LruCache.h"
#include "frontends/sdl/PointerBridge.h"
#include "frontends/sdl/RendererChoice.h"
#include "frontends/sdl/SdlHandles.h"
#include "frontends/sdl/ShapeMesh.h"
#include "frontends/sdl/Viewport.h"
#include "model/Model.h"
#include "platform/Assets.h"
#include "platform/Input.h"
#include "platform/RectTransform.h"
#include "platform/Screen.h"
#include "services/AdsManager.h"
#include "services/RewardedAdView.h"
#include "tests/TestSupport.h"

namespace sl {
namespace {

using render::DrawList;
using render::TextAlign;
using render::TextVAlign;

// How shapes reach the pixels: SDL's triangles (as on a graphics card) or the surface raster.
enum class ShapePath { Mesh, Raster };

// A software-rendered image that draw lists are painted into.
class Canvas {
 public:
  // Members are built in declaration order: the surface first, then the renderer that draws into
  // it, then the painter that uses both. Passing the surface lets the painter raster shapes
  // straight into the pixels; passing null leaves them to the renderer's triangles.
  Canvas(int w, int h, ShapePath path = ShapePath::Raster)
      : mSurface(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888)),
        mRenderer(SDL_CreateSoftwareRenderer(mSurface.get())),
        mPainter(std::make_unique<sdl::DrawListPainter>(
            mRenderer.get(), path == ShapePath::Raster ? mSurface.get() : nullptr)) {}
  // The painter must end while its renderer is still alive. The member order gives the same
  // sequence, so mPainter has to stay declared last.
  ~Canvas() { mPainter.reset(); }

  // Clears the whole image first, so one canvas can serve many cases in turn and each check sees
  // only the list painted last.
  void Paint(const DrawList& list, SDL_Color background = {0, 0, 0, 255}) {
    SDL_SetRenderDrawColor(mRenderer.get(), background.r, background.g, background.b, background.a);
    SDL_RenderClear(mRenderer.get());
    mPainter->Paint(list);
    // SDL queues render commands; without the flush, At() could read pixels from before the
    // drawing.
    SDL_RenderFlush(mRenderer.get());
  }
  // Reads one pixel of the ARGB8888 surface, so 0xFFFF0000 comes back as r 255, g 0, b 0, a 255.
  // There is no range check: x and y must lie inside the image.
  SDL_Color At(int x, int y) const {
    // The pitch counts bytes and may exceed the row's width times four, so the row is found on a
    // byte pointer before the cast to 32-bit pixels.
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(mSurface->pixels) + y * mSurface->pitch);
    const Uint32 p = row[x];
    return {Uint8(p >> 16), Uint8(p >> 8), Uint8(p), Uint8(p >> 24)};
  }
  // Pixels in [x0,x1)x[y0,y1) that are clearly not the background colour (blending rounds by a step or two).
  int Ink(int x0, int y0, int x1, int y1, SDL_Color bg = {0, 0, 0, 255}) const {
    int n = 0;
    // Both ranges are clamped to the image, so a box that hangs over the edge, or an empty one, is
    // fine and simply counts fewer pixels.
    for (int y = std::max(y0, 0); y < std::min(y1, mSurface->h); ++y)
      for (int x = std::max(x0, 0); x < std::min(x1, mSurface->w); ++x) {
        SDL_Color c = At(x, y);
        // One channel more than 24 steps away is enough. The comparison yields 0 or 1, which is
        // added to the count.
        n += std::abs(c.r - bg.r) > 24 || std::abs(c.g - bg.g) > 24 || std::abs(c.b - bg.b) > 24;
      }
    return n;
  }
  // Leftmost and rightmost inked columns, or {-1, -1}.
  std::pair<int, int> InkColumns(SDL_Color bg = {0, 0, 0, 255}) const {
    int lo = -1, hi = -1;
    for (int x = 0; x < mSurface->w; ++x)
      if (Ink(x, 0, x + 1, mSurface->h, bg) > 0) {
        // lo is set once, at the first inked column, while hi moves on with each later one. Gaps
        // between letters therefore don't matter, and a single inked column gives lo equal to hi.
        if (lo < 0) lo = x;
        hi = x;
      }
    return {lo, hi};
  }
  // The same scan by rows, but against black only: a canvas painted on another background would
  // count as inked throughout.
  std::pair<int, int> InkRows() const {
    int lo = -1, hi = -1;
    for (int y = 0; y < mSurface->h; ++y)
      if (Ink(0, y, mSurface->w, y + 1) > 0) {
        if (lo < 0) lo = y;
        hi = y;
      }
    return {lo, hi};
  }
  sdl::DrawListPainter& painter() { return *mPainter; }
  SDL_Renderer* renderer() { return mRenderer.get(); }

 private:
  sdl::SurfacePtr mSurface;
  sdl::RendererPtr mRenderer;
  std::unique_ptr<sdl::DrawListPainter> mPainter;
};

constexpr Color kRed{1, 0, 0, 1};
// The tolerances absorb rounding in the blending, yet a half-covered edge pixel is neither red nor
// black, so probe points must lie clear of smoothed edges.
bool IsRed(SDL_Color c) { return c.r > 240 && c.g < 15 && c.b < 15; }
bool IsBlack(SDL_Color c) { return c.r < 10 && c.g < 10 && c.b < 10; }

TEST(SdlPainterTest, ShapesCoverTheirAreaAndNothingElse) {
  struct Case {
    const char* name;
    void (*build)(DrawList&);
    std::vector<std::pair<int, int>> inside, outside;
  } cases[] = {
      {"rect", [](DrawList& l) { l.FillRect({10, 10, 20, 20}, kRed); }, {{10, 10}, {29, 29}, {20, 20}},
       {{9, 9}, {30, 30}, {30, 15}}},
      {"rounded rect",
       [](DrawList& l) { l.RoundedRect({10, 10, 60, 40}, 12, kRed); },
       {{40, 30}, {11, 30}, {40, 11}},
       {{10, 10}, {69, 10}, {10, 49}, {69, 49}}},
      {"circle", [](DrawList& l) { l.Circle({10, 10, 40, 40}, kRed); }, {{30, 30}, {12, 30}, {30, 47}},
       {{12, 12}, {47, 47}, {51, 30}}},
      {"ellipse", [](DrawList& l) { l.Circle({10, 10, 80, 20}, kRed); }, {{50, 20}, {14, 20}}, {{50, 8}, {50, 32}, {12, 12}}},
      {"concave polygon",  // an L: the notch stays empty
       [](DrawList& l) { l.Polygon({{10, 10}, {60, 10}, {60, 20}, {20, 20}, {20, 60}, {10, 60}}, kRed); },
       {{15, 50}, {50, 15}, {15, 15}},
       {{40, 40}, {25, 25}, {65, 15}}},
      {"triangle, either winding",
       [](DrawList& l) { l.Polygon({{10, 60}, {60, 60}, {35, 10}}, kRed); },
       {{35, 50}, {35, 20}},
       {{12, 12}, {58, 12}}},
      {"thick line", [](DrawList& l) { l.Line({10, 30}, {90, 30}, 6, kRed); }, {{50, 30}, {50, 28}, {50, 31}},
       {{50, 24}, {50, 36}, {5, 30}}},
      {"a group's shapes, drawn as they come",
       [](DrawList& l) {
         const size_t g = l.BeginGroup(42);
         l.FillRect({10, 10, 20, 20}, kRed);
         l.Circle({40, 10, 20, 20}, kRed);
         l.EndGroup(g);
       },
       {{20, 20}, {50, 20}},
       {{35, 20}, {20, 40}}},
  };
  for (ShapePath path : {ShapePath::Mesh, ShapePath::Raster}) {
    Canvas canvas(100, 70, path);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (path == ShapePath::Mesh ? " (mesh)" : " (raster)"));
      DrawList list;
      c.build(list);
      canvas.Paint(list);
      for (auto [x, y] : c.inside) EXPECT_TRUE(IsRed(canvas.At(x, y))) << x << "," << y;
      for (auto [x, y] : c.outside) EXPECT_TRUE(IsBlack(canvas.At(x, y))) << x << "," << y;
    }
  }
}

TEST(SdlPainterTest, CurvedEdgesAreSmoothAndAlphaBlends) {
  for (ShapePath path : {ShapePath::Mesh, ShapePath::Raster}) {
  SCOPED_TRACE(path == ShapePath::Mesh ? "mesh" : "raster");
  Canvas canvas(100, 100, path);
  DrawList list;
  list.Circle({10, 10, 80, 80}, kRed);
  canvas.Paint(list);
  // Along the rim some pixels are partly covered: neither background nor full colour.
  int partial = 0;
  for (int y = 10; y < 90; ++y)
    for (int x = 10; x < 90; ++x) {
      SDL_Color c = canvas.At(x, y);
      // Counts only intermediate reds. A hard-edged circle would give none, whereas the rim of
      // this one, radius 40, is about 250 pixels long, which leaves the bound of 80 plenty of
      // room.
      partial += c.r > 20 && c.r < 235;
    }
  EXPECT_GT(partial, 80);
  list.Clear();
  list.FillRect({0, 0, 100, 100}, Color{1, 1, 1, 0.5f});
  canvas.Paint(list);
  // White at half alpha over the black background gives 0.5 * 255 = 127.5; the tolerance of 2
  // allows for either rounding.
  EXPECT_NEAR(canvas.At(50, 50).r, 128, 2);
  }
}

TEST(SdlPainterTest, ClipsNestByIntersectionAndAnEmptyClipHidesEverything) {
  for (ShapePath path : {ShapePath::Mesh, ShapePath::Raster}) {
  SCOPED_TRACE(path == ShapePath::Mesh ? "mesh" : "raster");
  Canvas canvas(100, 100, path);
  DrawList list;
  list.PushClip({0, 0, 60, 60});
  list.PushClip({40, 40, 60, 60});  // together: 40..60
  list.FillRect({0, 0, 100, 100}, kRed);
  list.PopClip();
  list.PushClip({80, 80, 10, 10});  // outside the outer clip: nothing
  // Green rather than red, so that if the empty clip were taken for no clip at all, the black
  // checks at (30, 30), (70, 70) and (85, 85) would all fail.
  list.Circle({0, 0, 100, 100}, Color{0, 1, 0, 1});
  list.PopClip();
  list.PopClip();
  list.PopClip();  // one pop too many is ignored
  // Lies outside all the earlier clips, so it shows only if the pops, including the surplus one,
  // have brought back the unclipped state.
  list.FillRect({95, 0, 5, 5}, kRed);
  canvas.Paint(list);
  EXPECT_TRUE(IsRed(canvas.At(50, 50)));
  EXPECT_TRUE(IsBlack(canvas.At(30, 30)));
  EXPECT_TRUE(IsBlack(canvas.At(70, 70)));
  EXPECT_TRUE(IsBlack(canvas.At(85, 85)));
  EXPECT_TRUE(IsRed(canvas.At(97, 2))) << "after the last pop nothing clips";
  }
}

TEST(SdlPainterTest, SpritesAreCutFromTheAtlasTintedAndMirrored) {
  auto index = nlohmann::json::parse(test::ReadAll(Assets::Path("SpriteAtlas/GUI.json")));
  auto r = index["sprites"]["Btn_Green"];
  // The atlas index stores a sprite as an array of x, y, width and height in pixels of the atlas
  // image.
  const Rect src{r[0].get<float>(), r[1].get<float>(), r[2].get<float>(), r[3].get<float>()};
  Canvas canvas(200, 100);
  DrawList list;
  list.Sprite("SpriteAtlas/GUI.png", src, {0, 0, 100, 50}, Color::white());
  list.Sprite("SpriteAtlas/GUI.png", src, {100, 0, 100, 50}, Color{1, 0, 0, 1});
  // Negative sizes extend left and up from the given corner: from (100, 100) this covers x 0 to
  // 100 and y 50 to 100, directly below the plain copy.
  list.Sprite("SpriteAtlas/GUI.png", src, {100, 100, -100, -50}, Color::white());  // mirrored both ways
  list.Sprite("SpriteAtlas/Missing.png", src, {0, 0, 200, 100}, Color::white());   // skipped, logged
  // This and the missing atlas span the whole canvas and come last, so anything painted for them
  // would cover the sprites checked below.
  list.Sprite("../outside.png", src, {0, 0, 200, 100}, Color::white());
  canvas.Paint(list);
  // Samples the middle of each upper copy. A tint multiplies the channels, so red leaves no green
  // whatever the button's own colour is.
  SDL_Color plain = canvas.At(50, 25), tinted = canvas.At(150, 25);
  EXPECT_GT(plain.g, plain.r + 40) << "a green button";
  EXPECT_LT(tinted.g, 10) << "a red tint keeps only the red channel";
  EXPECT_GT(canvas.Ink(0, 50, 100, 100), 2000) << "the mirrored copy";
  // The mirrored copy is the plain one upside down and back to front.
  SDL_Color a = canvas.At(20, 10), b = canvas.At(79, 89);
  // Across the 100x100 area of the two copies, a flip both ways takes pixel (x, y) to (99 - x, 99
  // - y), hence (20, 10) to (79, 89). Only green is compared, loosely, since scaling may sample
  // the two copies slightly differently.
  EXPECT_NEAR(a.g, b.g, 30);
}

// Commands refer to shared arrays of points and runs by a start and a count. The test spoils these
// fields just after each command is added, while it is still cmds.back(), and expects the painter
// to skip the command rather than read outside the arrays.
TEST(SdlPainterTest, ListsThatPointPastTheirDataDrawNothingForThatCommand) {
  Canvas canvas(50, 50);
  DrawList list;
  list.Polygon({{0, 0}, {50, 0}, {50, 50}}, kRed);
  list.cmds.back().first = 100;  // past the points
  list.Line({0, 0}, {50, 50}, 3, kRed);
  list.cmds.back().count = 2;
  // A start of 2147483648 with a believable count of 2: the check has to look at the start as well
  // as at the count.
  list.cmds.back().first = 1u << 31;
  list.Text({{"x", Color::white()}}, {0, 0, 50, 50}, 20, TextAlign::Center, TextVAlign::Middle);
  // The text has a single run, so a count of 7 reaches past the end although its start is valid.
  list.cmds.back().count = 7;
  // A NaN width compares false with everything, so a test such as "width <= 0" alone would let it
  // through.
  list.Circle({0, 0, NAN, 50}, kRed);
  list.RoundedRect({0, 0, 50, 50}, -5, Color{0, 0, 1, 0});  // transparent
  canvas.Paint(list);
  EXPECT_EQ(canvas.Ink(0, 0, 50, 50), 0);
}

// Asks a throwaway painter whether it found a font, so that tests can skip themselves on machines
// without one instead of failing.
bool HasFont() {
  Canvas canvas(8, 8);
  return canvas.painter().text().hasFont();
}

TEST(SdlTextTest, TextsAlignInTheirBoxAndChineseComesFromTheFallbackFont) {
  if (!HasFont()) GTEST_SKIP() << "no DejaVu font installed";
  Canvas canvas(300, 60);
  DrawList list;
  struct Case {
    TextAlign align;
    int minLeft, maxRight;
  } cases[] = {{TextAlign::Left, 0, 120}, {TextAlign::Center, 80, 220}, {TextAlign::Right, 180, 300}};
  // The allowed ranges are wide because glyph widths depend on the installed font; they only tell
  // the three alignments apart. If nothing were drawn, lo and hi would both be -1 and the width
  // check would fail.
  for (const Case& c : cases) {
    list.Clear();
    list.Text({{"Hint", Color::white()}}, {0, 0, 300, 60}, 30, c.align, TextVAlign::Middle);
    canvas.Paint(list);
    auto [lo, hi] = canvas.InkColumns();
    EXPECT_GE(lo, c.minLeft) << int(c.align);
    EXPECT_LE(hi, c.maxRight) << int(c.align);
    EXPECT_GT(hi - lo, 40) << int(c.align);
  }
  // Two ideographs: real glyphs are much denser than the two empty boxes of a missing glyph.
  ASSERT_TRUE(canvas.painter().text().hasCjkFont()) << "install fonts-wqy-microhei";
  list.Clear();
  list.Text({{"提示", Color::white()}}, {0, 0, 300, 60}, 40, TextAlign::Center, TextVAlign::Middle);
  canvas.Paint(list);
  const int ideographs = canvas.Ink(0, 0, 300, 60);
  list.Clear();
  list.Text({{"\xEE\x80\x80\xEE\x80\x81", Color::white()}}, {0, 0, 300, 60}, 40, TextAlign::Center,
            TextVAlign::Middle);  // two private-use code points: no font has them
  canvas.Paint(list);
  // Boxes drawn for missing glyphs also leave ink, so ink alone proves nothing. The characters
  // must exceed the boxes by a clear 200 pixels.
  EXPECT_GT(ideographs, canvas.Ink(0, 0, 300, 60) + 200);
}

TEST(SdlTextTest, LongTextsWrapInsideTheBoxAtEveryScale) {
  if (!HasFont()) GTEST_SKIP() << "no DejaVu font installed";
  const char* text = "Merge tiles to raise soldiers and break the enemy base";
  // At three scales the text breaks into the same number of lines.
  std::vector<int> lines;
  // Canvas, box and font size all grow by the same factor, so the line breaks should not move. The
  // canvas is half as wide again as the box, which lets overflowing text show up instead of being
  // cut off at the edge.
  for (float scale : {0.625f, 1.0f, 1.5f}) {
    Canvas canvas(int(300 * scale), int(300 * scale));
    DrawList list;
    list.Text({{text, Color::white()}}, {0, 0, 200 * scale, 300 * scale}, 24 * scale, TextAlign::Left,
              TextVAlign::Top);
    canvas.Paint(list);
    auto [lo, hi] = canvas.InkColumns();
    // Five units of slack over the 200-unit box, scaled like the rest, for outlines and glyph
    // overhang.
    EXPECT_LE(hi, int(205 * scale)) << scale;
    auto [top, bottom] = canvas.InkRows();
    // Estimates the number of lines from the height of the ink: 50 rows at size 24 give
    // round(2.08) + 1 = 3. It is a measure for comparing scales rather than an exact count.
    lines.push_back(int(std::lround((bottom - top) / (24 * scale))) + 1);
  }
  EXPECT_GE(lines[0], 3);
  EXPECT_EQ(lines[0], lines[1]);
  EXPECT_EQ(lines[1], lines[2]);
}

TEST(SdlTextTest, TheOutlineIsDarkAndTheTextureCacheStaysBounded) {
  if (!HasFont()) GTEST_SKIP() << "no DejaVu font installed";
  Canvas canvas(200, 60);
  const SDL_Color white{255, 255, 255, 255};
  DrawList list;
  list.Text({{"1234", Color::white()}}, {0, 0, 200, 60}, 40, TextAlign::Center, TextVAlign::Middle, false);
  canvas.Paint(list, white);
  EXPECT_EQ(canvas.Ink(0, 0, 200, 60, white), 0) << "white on white without an outline";
  // Changes the recorded command in place, so the two paintings differ in nothing but the outline.
  list.cmds.back().outline = true;
  canvas.Paint(list, white);
  EXPECT_GT(canvas.Ink(0, 0, 200, 60, white), 100);
  // A counter that changes every frame never grows the cache past its bound.
  sdl::TextPainter& text = canvas.painter().text();
  // Each number is a new string and so a new cache entry; 1500 of them are meant to force
  // evictions.
  for (int i = 0; i < 1500; ++i) {
    list.Clear();
    list.Text({{std::to_string(i), Color::white()}}, {0, 0, 200, 60}, 20, TextAlign::Center, TextVAlign::Middle);
    canvas.Paint(list);
  }
  EXPECT_LE(text.cachedTextures(), sdl::TextPainter::kMaxTextures);
  // The lower bound makes sure that the cache really keeps textures; one that emptied itself each
  // frame would pass the upper bound too.
  EXPECT_GT(text.cachedTextures(), 100u);
}

// The outline rings the letters without filling their counters: the holes
// of P and A still show the button under the text, at the sizes the game uses.
TEST(SdlTextTest, TheOutlineLeavesTheCountersOfTheLettersOpen) {
  if (!HasFont()) GTEST_SKIP() << "no DejaVu font installed";
  const SDL_Color green{60, 180, 60, 255};
  for (float px : {40.0f, 64.0f, 96.0f}) {
    SCOPED_TRACE(px);
    // Room around the word on every side, so that the background outside the letters is connected
    // to the border.
    const int w = static_cast<int>(px * 4), h = static_cast<int>(px * 1.6f);
    Canvas canvas(w, h);
    DrawList list;
    list.Text({{"PLAY", Color::white()}}, {0, 0, float(w), float(h)}, px, TextAlign::Center, TextVAlign::Middle, true);
    canvas.Paint(list, green);
    // Green regions not reached from the border are the letters' counters.
    auto isGreen = [&](int x, int y) {
      const SDL_Color c = canvas.At(x, y);
      return std::abs(c.r - green.r) < 30 && std::abs(c.g - green.g) < 30 && std::abs(c.b - green.b) < 30;
    };
    // 0 means not visited, 1 reached from the border, 2 and above the number of an enclosed
    // region. Letters and outline stay 0, since they are not green.
    std::vector<int> seen(static_cast<size_t>(w * h), 0);
    // Flood fill with its own stack, so large areas cannot exhaust the call stack. It steps only
    // sideways and up or down: an outline that touches just at corners still holds it back.
    auto fill = [&](int x0, int y0, int mark) {
      std::vector<std::pair<int, int>> todo{{x0, y0}};
      while (!todo.empty()) {
        auto [x, y] = todo.back();
        todo.pop_back();
        // The range tests must come before the lookup in seen, because neighbours are pushed
        // without checking and may lie outside the image.
        if (x < 0 || y < 0 || x >= w || y >= h || seen[size_t(y * w + x)] || !isGreen(x, y)) continue;
        seen[size_t(y * w + x)] = mark;
        todo.insert(todo.end(), {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}});
      }
    };
    // All border pixels are seeds, not just one corner, as the word could divide the outside into
    // separate areas. Seeds already marked return at once.
    for (int x = 0; x < w; ++x) fill(x, 0, 1), fill(x, h - 1, 1);
    for (int y = 0; y < h; ++y) fill(0, y, 1), fill(w - 1, y, 1);
    int counters = 0;
    // A green pixel still unmarked belongs to an enclosed region. Filling it immediately marks the
    // whole region, so each one is counted once.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (!seen[size_t(y * w + x)] && isGreen(x, y)) fill(x, y, 2 + counters++);
    EXPECT_GE(counters, 2) << "the counters of P and A are filled";
    EXPECT_GT(canvas.Ink(0, 0, w, h, green), 0);
  }
}

// A wide output gets a 9:16 picture between bars; a taller one (a tall phone) is
// filled up to 9:22, and gets bars above and below beyond that.
TEST(SdlFrontEndTest, TheLetterboxCentresA916PictureAndConvertsBothWays) {
  struct Case {
    int w, h;
    int x, y, vw, vh;
  } cases[] = {
      {720, 1280, 0, 0, 720, 1280}, {450, 800, 0, 0, 450, 800},   {1000, 800, 275, 0, 450, 800},
      {720, 1600, 0, 0, 720, 1600},   {1281, 720, 438, 0, 405, 720}, {0, 0, 0, 0, 0, 0},
      {1081, 2402, 0, 0, 1081, 2402}, {720, 2000, 0, 120, 720, 1760}, {412, 915, 0, 0, 412, 915},
  };
  for (const Case& c : cases) {
    sdl::Viewport vp(c.w, c.h);
    EXPECT_EQ(vp.x(), c.x) << c.w << "x" << c.h;
    EXPECT_EQ(vp.y(), c.y) << c.w << "x" << c.h;
    EXPECT_EQ(vp.width(), c.vw) << c.w << "x" << c.h;
    EXPECT_EQ(vp.height(), c.vh) << c.w << "x" << c.h;
    if (c.vw == 0) continue;
    // The picture's bottom-left corner is the screen's origin; its top-right is the screen's size.
    EXPECT_EQ(vp.OutputToScreen({float(c.x), float(c.y + c.vh)}), (Vector2{0, 0}));
    EXPECT_EQ(vp.OutputToScreen({float(c.x + c.vw), float(c.y)}), (Vector2{float(c.vw), float(c.vh)}));
    const Vector2 p{123.5f, 45.25f};
    EXPECT_EQ(vp.ScreenToOutput(vp.OutputToScreen(p)), p);
    EXPECT_FLOAT_EQ(vp.SurfaceToScreen({720, 1280}).x, float(c.vw));
  }
}

TEST(SdlFrontEndTest, CachesForgetTheLeastRecentlyUsedFirst) {
  // At most 3 entries with a total cost of 100; whichever bound is exceeded first causes
  // evictions.
  sdl::LruCache<int> cache(3, 100);
  cache.Put("a", 1, 10);
  cache.Put("b", 2, 10);
  cache.Put("c", 3, 10);
  // Find counts as a use, not just a look: it moves "a" ahead of "b", which makes "b" the next to
  // go. The lookups below change the order in the same way.
  ASSERT_NE(cache.Find("a"), nullptr);  // now the most recent
  cache.Put("d", 4, 10);
  EXPECT_EQ(cache.Find("b"), nullptr) << "over the count: the oldest goes";
  EXPECT_NE(cache.Find("a"), nullptr);
  // Recency is now a, d, c. Adding 85 makes the cost 115, so "c" goes (105) and then "d" (95),
  // leaving "a" and "big".
  cache.Put("big", 5, 85);  // over the cost: old ones go until it fits
  EXPECT_EQ(cache.cost(), 95u);
  EXPECT_EQ(cache.size(), 2u);
  // The newest entry is never evicted by its own insertion, so a caller can go on using what it
  // has just put in.
  cache.Put("huge", 6, 500);  // alone over the bound: kept, everything else goes
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_EQ(*cache.Find("huge"), 6);
  cache.Put("huge", 7, 1);  // replacing keeps one entry and its new cost
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_EQ(cache.cost(), 1u);
}

TEST(SdlFrontEndTest, EveryCueIsAShortDistinctSound) {
  std::set<size_t> lengths;
  // Holds whole sample sequences, so two cues with identical sound would collapse into one and the
  // count at the end would fall short.
  std::set<std::vector<int16_t>> sounds;
  for (const std::string& name : CueSynth::CueNames()) {
    SCOPED_TRACE(name);
    const std::vector<int16_t> s = CueSynth::Synthesize(name);
    const double seconds = double(s.size()) / CueSynth::kSampleRate;
    EXPECT_GT(seconds, 0.04);
    EXPECT_LT(seconds, 1.0);
    int peak = 0;
    // Widened to int first, because the absolute value of -32768 does not fit in 16 bits.
    for (int16_t v : s) peak = std::max(peak, std::abs(int(v)));
    EXPECT_GT(peak, 10000) << "audible";
    EXPECT_LT(peak, 32767) << "not clipped";
    EXPECT_EQ(s.back(), 0) << "ends in silence, without a click";
    sounds.insert(s);
    const std::string wav = CueSynth::ToWav(s);
    // A 44-byte header, then two bytes per 16-bit sample. Bytes 4 to 7 of the header hold a size
    // that varies with the sound, so the text checks below step over them.
    ASSERT_EQ(wav.size(), 44 + 2 * s.size());
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  }
  // A new cue has to be added to this count and to the one below it.
  EXPECT_EQ(CueSynth::CueNames().size(), 13u);
  EXPECT_EQ(sounds.size(), 13u);
  EXPECT_TRUE(CueSynth::Synthesize("Applause").empty());
  EXPECT_TRUE(CueSynth::Synthesize("Win", 100).empty()) << "no sound at an unusable rate";
}

TEST(SdlFrontEndTest, FrameStatsAverageEachSecond) {
  sdl::FrameStats stats(nullptr);
  // The times run from 0 to exactly 1.0, which makes 61 calls; the last one completes the second
  // and is itself counted, hence 61 fps in the line. The total is 1 + 2 + 0.5 = 3.5 ms.
  for (int i = 0; i <= 60; ++i) stats.Add(i / 60.0, 1.0, 2.0, 0.5);
  EXPECT_EQ(stats.lastLine(), "frame 3.50 ms (update 1.00 + draw 2.00 + present 0.50), 61 fps");
}

// Each case adds the cost of a frame to a simulated clock, asks for the wait and lets it pass. The
// third case: the first call, at 4 ms, sets the deadline to 20; the next frame ends at 38 against
// a deadline of 36 and waits 0; the following deadline is 52, and with the clock at 42 the wait is
// 10 ms.
TEST(SdlFrontEndTest, ThePacerFillsEachFrameToItsPeriodAndStartsAfreshWhenFarBehind) {
  constexpr double kPeriod = 0.016;
  struct Case {
    const char* what;
    std::vector<double> frameCosts;  // seconds each frame takes before the pacer is asked
    double lastWait;                 // what the pacer says after the last frame
  };
  const Case cases[] = {
      {"short frames wait out the period", {0.004, 0.004, 0.004}, 0.012},
      {"a frame a little late is made up by a shorter wait", {0.004, 0.020}, 0.0},
      {"lateness under a frame carries into the next deadline", {0.004, 0.018, 0.004}, 0.010},
      {"after a long stall the next frame is not hurried", {0.004, 0.100, 0.004}, 0.012},
  };
  for (const Case& c : cases) {
    sdl::FramePacer pacer(kPeriod);
    // The clock starts far from zero, so the pacer has to take its start from the first call
    // instead of assuming time 0.
    double now = 100, wait = 0;
    for (double cost : c.frameCosts) {
      now += cost;
      wait = pacer.Wait(now);
      EXPECT_GE(wait, 0) << c.what;
      now += wait;
    }
    EXPECT_NEAR(wait, c.lastWait, 1e-9) << c.what;
  }
  // Sixty frames of 2 ms take a second of wall time: the loop runs at the pace, not faster.
  sdl::FramePacer pacer(1.0 / 60);
  double now = 0;
  // The pacer is asked at the moment the work ends. It first sees the clock at 0.002 and counts
  // whole periods from there, so the loop ends at 0.002 + 60 / 60 = 1.002.
  for (int i = 0; i < 60; ++i) now += 0.002 + pacer.Wait(now + 0.002);
  EXPECT_NEAR(now, 1.002, 1e-9);
  // A period of zero means no pacing, and a rate of 0 falls back to 60.
  EXPECT_EQ(sdl::FramePacer(0).Wait(5), 0);
  EXPECT_EQ(sdl::FramePacer::RateFor(0), 60);
  EXPECT_EQ(sdl::FramePacer::RateFor(144), 144);
}

TEST(SdlFrontEndTest, SoftwareOpenGlIsToldFromAGraphicsCard) {
  for (const char* cpu : {"llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe", "Mesa X11 swrast", "Software Rasterizer",
                          "GDI Generic", "Google SwiftShader", "Microsoft Basic Render Driver"})
    EXPECT_TRUE(sdl::IsSoftwareRasterizer(cpu)) << cpu;
  // Names of real cards may also contain "Mesa" or "LLVM", as the Intel and AMD ones do, so
  // neither word may decide on its own.
  for (const char* gpu : {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", "NVIDIA GeForce RTX 3060/PCIe/SSE2",
                          "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", "Apple M1", ""})
    EXPECT_FALSE(sdl::IsSoftwareRasterizer(gpu)) << gpu;
}

// A booted game in the test process, on a fresh data folder, playing its first game.
class SdlGameTest : public ::testing::Test {
 protected:
  void Boot(int width, int height) {
    viewport = sdl::Viewport(width, height);
    sdl::FrameSource::ApplyViewport(viewport);
    test::ResetGameState();
    app = std::make_unique<GameApp>();
    std::string error;
    ASSERT_TRUE(app->Boot(GameOptions{dir.path(), 3, false}, error)) << error;
    app->Step();
    std::ostringstream out;
    ScriptRunner script(*app, out);
    ASSERT_TRUE(script.Run("tap UIRoot/DailySign/Panel/BtnClose\ntap UIRoot/Tutorial/PlayBtn\nwait 0.5\n", error))
        << error;
    ASSERT_FALSE(app->parts().battle->GamePause);
    GameEvent::BlockMove.Add(this, [this] { ++moves; });
  }
  void TearDown() override {
    GameEvent::BlockMove.Remove(this);
    app.reset();
    Screen::Reset();
  }
  // Frames until the board's slides are over.
  void Settle() {
    for (int i = 0; i < 30; ++i) app->Step();
  }
  SDL_Event Mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = x;
      e.motion.y = y;
    } else {
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = x;
      e.button.y = y;
    }
    return e;
  }

  test::TempDir dir;
  std::unique_ptr<GameApp> app;
  sdl::Viewport viewport;
  int moves = 0;
};

TEST_F(SdlGameTest, MouseDragsAndSwipeKeysMoveTheBoardInALetterboxedWindow) {
  ASSERT_NO_FATAL_FAILURE(Boot(1000, 800));  // a 450x800 picture 275 px from the left
  sdl::PointerBridge pointer;
  pointer.SetViewport(viewport, 1, 1);
  // The window's top-left corner of the picture is the screen's top-left.
  EXPECT_EQ(pointer.ToScreen(275, 0), (Vector2{0.5f, 799.5f}));

  // A drag of 100 window pixels over the board, then a twitch of 10 that is no swipe.
  pointer.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 500, 600));
  // The press gets a frame of its own, so the game sees it before the pointer moves.
  app->Step();
  pointer.Handle(Mouse(SDL_MOUSEMOTION, 450, 600));
  // Motion and release arrive within one frame; the swipe must still be measured up to the
  // release, at 400.
  pointer.Handle(Mouse(SDL_MOUSEBUTTONUP, 400, 600));
  app->Step();
  EXPECT_EQ(moves, 1);
  // Positions refer to the centre of a window pixel, so 400 becomes 400.5; less the 275 of the
  // left bar that is 125.5.
  EXPECT_EQ(Input::mousePosition().x, 400.5f - 275);
  // Waits for the slide to finish, so that the next gesture is judged by its length and not by a
  // board still in motion.
  Settle();
  pointer.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 500, 600));
  app->Step();
  pointer.Handle(Mouse(SDL_MOUSEBUTTONUP, 510, 600));
  app->Step();
  EXPECT_EQ(moves, 1);
  Settle();

  // A key press presses over the board's middle in one frame and releases in the next.
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_UP;
  EXPECT_TRUE(pointer.Handle(key));
  // Handling the key only queues the swipe. BeforeFrame must run ahead of each step: the first
  // call puts in the press, the second the release.
  pointer.BeforeFrame();
  app->Step();
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  const Vector2 from = viewport.SurfaceToScreen(sdl::PointerBridge::kSwipeFrom);
  pointer.BeforeFrame();
  app->Step();
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_FLOAT_EQ(Input::mousePosition().x, from.x);
  // Screen y grows upwards, so a swipe up ends above its start. Its length is given in surface
  // units and shrinks with the picture.
  EXPECT_FLOAT_EQ(Input::mousePosition().y, from.y + sdl::PointerBridge::kSwipeLength * viewport.scale());
  EXPECT_EQ(moves, 2);
  // Repeats of a held key and keys with Ctrl are no swipes.
  key.key.repeat = 1;
  EXPECT_FALSE(pointer.Handle(key));
  // Cleared again so that the next refusal can come only from the Ctrl modifier.
  key.key.repeat = 0;
  key.key.keysym.mod = KMOD_LCTRL;
  EXPECT_FALSE(pointer.Handle(key));
}

// The rewarded video's "Reward earned!" sits on one line inside its card,
// with a margin on both sides, as the window draws it.
TEST_F(SdlGameTest, TheRewardLineOfAVideoStaysInsideItsCard) {
  if (!HasFont()) GTEST_SKIP() << "no DejaVu font installed";
  ASSERT_NO_FATAL_FAILURE(Boot(720, 1280));
  AdsManager::Instance().PlayRewardAds(RewardType::Coin);
  // Steps one second beyond the reward time at 60 steps a second, so that the reward text is
  // showing.
  for (int i = 0; i < (RewardedAdView::kRewardSeconds + 1) * 60; ++i) app->Step();
  sdl::FrameSource source;
  DrawList frame;
  source.Build(app->scene(), viewport, frame);
  const GameObject* card = app->scene().Find("Canvas/AdRewarded/Frame");
  ASSERT_NE(card, nullptr);
  const Rect cardRect = card->GetComponent<RectTransform>()->WorldRect();
  // Only the reward line, on a plain ground the width of the screen.
  DrawList line;
  for (const render::DrawCmd& c : frame.cmds) {
    if (c.type != render::CmdType::Text) continue;
    // A text command points into the run array of its own list, so the runs are copied and added
    // afresh; the bare command would refer to the wrong data in the new list.
    std::vector<render::TextRunCmd> runs(frame.runs.begin() + c.first, frame.runs.begin() + c.first + c.count);
    std::string said;
    // A label may be split into several runs, so they are joined before the comparison.
    for (const render::TextRunCmd& r : runs) said += r.text;
    if (said == RewardedAdView::kRewardedText) line.Text(runs, c.rect, c.fontSize, c.align, c.valign, c.outline);
  }
  ASSERT_EQ(line.cmds.size(), 1u) << "the reward line is drawn once";
  Canvas canvas(720, 1280);
  canvas.Paint(line);
  const auto [left, right] = canvas.InkColumns();
  const auto [top, bottom] = canvas.InkRows();
  const int margin = 24;
  // Only horizontal positions are compared with the card, so the opposite directions of y on the
  // canvas and in the world don't matter here.
  EXPECT_GE(left, int(cardRect.x) + margin);
  EXPECT_LE(right, int(cardRect.x + cardRect.width) - margin);
  // Two lines of text would be taller than one and a half times the font size.
  EXPECT_LT(bottom - top, int(line.cmds[0].fontSize * 1.5f)) << "one line";
}

TEST_F(SdlGameTest, AHundredSoldiersFightWithinTheFrameBudget) {
  ASSERT_NO_FATAL_FAILURE(Boot(720, 1280));
  BattleGameManager* battle = app->parts().battle;
  bool fighting = false;
  GameEvent::StartFight.Add(this, [&] { fighting = true; });
  // Strong soldiers on both sides, placed during the countdown; the fight starts when it runs out.
  for (int i = 0; i < 50; ++i) {
    battle->SpawnPlayer(6 + i % 3);
    battle->SpawnEnemy(6 + i % 3);
  }
  for (int i = 0; i < 60 * 60 && !fighting; ++i) app->Step();
  GameEvent::StartFight.Remove(this);
  ASSERT_TRUE(fighting);
  const size_t alive = battle->LivePlayerDict().size() + battle->LiveEnemyDict().size();
  ASSERT_GE(alive, 100u);

  sdl::SurfacePtr surface{SDL_CreateRGBSurfaceWithFormat(0, 720, 1280, 32, SDL_PIXELFORMAT_ARGB8888)};
  sdl::RendererPtr renderer{SDL_CreateSoftwareRenderer(surface.get())};
  std::vector<double> ms, update, build, paint;
  size_t commands = 0;
  {
    sdl::DrawListPainter painter(renderer.get(), surface.get());
    sdl::FrameSource source;
    DrawList list;
    using Clock = std::chrono::steady_clock;
    auto since = [](Clock::time_point a, Clock::time_point b) {
      return std::chrono::duration<double, std::milli>(b - a).count();
    };
    for (int frame = 0; frame < 130; ++frame) {
      const auto t0 = Clock::now();
      app->Step();
      const auto t1 = Clock::now();
      source.Build(app->scene(), viewport, list);
      const auto t2 = Clock::now();
      SDL_RenderClear(renderer.get());
      painter.Paint(list);
      SDL_RenderFlush(renderer.get());
      const auto t3 = Clock::now();
      if (frame < 10) continue;  // caches warm up
      ms.push_back(since(t0, t3));
      update.push_back(since(t0, t1));
      build.push_back(since(t1, t2));
      paint.push_back(since(t2, t3));
      commands = std::max(commands, list.cmds.size());
    }
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  const double total = median(ms);
  std::printf("[ frame time ] %zu soldiers, %zu draw commands, 720x1280 software renderer: median %.2f ms "
              "(update %.2f, draw list %.2f, painting %.2f)\n",
              alive, commands, total, median(update), median(build), median(paint));
#if defined(NDEBUG) && !defined(__SANITIZE_ADDRESS__)
  EXPECT_LT(total, 16.0) << "the target is 8 ms; the bound leaves room for a loaded machine";
#endif
}

}  // namespace
}  // namespace sl
