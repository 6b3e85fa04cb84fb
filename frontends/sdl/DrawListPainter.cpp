/*
 * Walks a draw list once, front to back, and keeps its order on screen along one of two paths.
 * Without a raster, shapes gather in mMesh and go out together as soon as a command that is not a
 * shape arrives, so later sprites, texts and clips never overtake them. With a raster, shapes and
 * sprites are written into the surface at once, after SyncForRaster has pushed out whatever
 * mQueued says SDL still holds. The clip stack mClips belongs to a single Paint call: it is
 * emptied at the start and again at the end.
 */
#include "frontends/sdl/DrawListPainter.h"

#include <algorithm>
#include <cmath>

namespace sl::sdl {

namespace {

// NaN and both infinities become 0, so a broken alpha makes the command invisible. Finite values
// are clamped before scaling, so the cast cannot overflow: 0.5 gives 127.5, which rounds to 128.
Uint8 Channel(float v) {
  return static_cast<Uint8>(std::lround(std::clamp(std::isfinite(v) ? v : 0.0f, 0.0f, 1.0f) * 255));
}

bool Finite(Rect r) {
  return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

}  // namespace

namespace {
// A null result is what selects the renderer path everywhere else in this class.
std::unique_ptr<SurfaceRaster> RasterFor(SDL_Surface* target) {
  return SurfaceRaster::Supports(target) ? std::make_unique<SurfaceRaster>(target) : nullptr;
}
}  // namespace

DrawListPainter::DrawListPainter(SDL_Renderer* renderer, SDL_Surface* softwareTarget)
    : mRenderer(renderer), mRaster(RasterFor(softwareTarget)), mSprites(renderer), mText(renderer, mRaster.get()) {}

DrawListPainter::~DrawListPainter() = default;

// The raster is retargeted in place, never replaced, because mText was given its raw pointer at
// construction.
void DrawListPainter::SetSoftwareTarget(SDL_Surface* surface) {
  if (mRaster && surface && surface != mRaster->target()) mRaster->Retarget(surface);
}

// Clearing the flag makes a run of raster shapes pay for one flush only. Whoever queues SDL
// commands must set mQueued again.
void DrawListPainter::SyncForRaster() {
  if (!mQueued) return;
  SDL_RenderFlush(mRenderer);
  mQueued = false;
}

SDL_Color DrawListPainter::ToSdl(Color c) { return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)}; }

// With a raster the mesh stays empty and this returns at once. The mesh must be cleared after
// drawing, or the next flush would draw the same triangles again.
void DrawListPainter::FlushShapes() {
  if (mMesh.empty()) return;
  SDL_RenderGeometry(mRenderer, nullptr, mMesh.vertices().data(), static_cast<int>(mMesh.vertices().size()),
                     mMesh.indices().data(), static_cast<int>(mMesh.indices().size()));
  mMesh.Clear();
}

void DrawListPainter::Paint(const render::DrawList& list) {
  using render::CmdType;
  // Geometry without a texture uses the renderer's draw blend mode, so translucent shapes depend
  // on this call.
  SDL_SetRenderDrawBlendMode(mRenderer, SDL_BLENDMODE_BLEND);
  mClips.clear();
  ApplyClip();
  // The caller may have queued a clear.
  mQueued = true;
  const auto& pts = list.points;
  const auto& runs = list.runs;
  for (const render::DrawCmd& cmd : list.cmds) {
    // Groups only help a painter that keeps bitmaps; their commands are drawn as they come.
    if (cmd.type == CmdType::GroupBegin || cmd.type == CmdType::GroupEnd) continue;
    const SDL_Color color = ToSdl(cmd.color);
    const bool shape = cmd.type == CmdType::FillRect || cmd.type == CmdType::RoundedRect ||
                       cmd.type == CmdType::Circle || cmd.type == CmdType::Polygon || cmd.type == CmdType::Line;
    if (shape && mRaster) {
      // Skipped before the sync, so an invisible shape does not force a flush.
      if (color.a == 0) continue;
      SyncForRaster();
      float alphaScale = 1;
      // Rectangles and circles leave the outline empty, which is how the polygon fill after the
      // switch knows to do nothing for them.
      mOutline.clear();
      switch (cmd.type) {
        case CmdType::FillRect:
          if (Finite(cmd.rect)) mRaster->FillRect(cmd.rect, color);
          break;
        case CmdType::RoundedRect:
          if (!Finite(cmd.rect)) break;
          // A radius under half a pixel, or one that is not finite, is drawn with square corners.
          if (std::isfinite(cmd.radius) && cmd.radius >= 0.5f)
            mRaster->FillRoundedRect(cmd.rect, cmd.radius, color);
          else
            mRaster->FillRect(cmd.rect, color);
          break;
        case CmdType::Circle:
          if (Finite(cmd.rect)) mRaster->FillEllipse(cmd.rect, color);
          break;
        case CmdType::Polygon:
          // Subtracting instead of adding first and count keeps the check free of wraparound, and
          // the first test keeps the subtraction from going below zero. With 10 points, first 8
          // and count 3, 3 <= 2 fails and nothing is drawn.
          if (cmd.first <= pts.size() && cmd.count <= pts.size() - cmd.first)
            mOutline.assign(pts.begin() + cmd.first, pts.begin() + cmd.first + cmd.count);
          break;
        case CmdType::Line:
          if (cmd.count >= 2 && cmd.first <= pts.size() && pts.size() - cmd.first >= 2)
            ShapeMesh::LineOutline(pts[cmd.first], pts[cmd.first + 1], cmd.thickness, mOutline, alphaScale);
          break;
        default: break;
      }
      if (!mOutline.empty()) {
        SDL_Color c = color;
        // Only a line hands alphaScale on to be changed; a polygon keeps 1. At a scale of 0.5 an
        // alpha of 200 becomes 100.
        c.a = static_cast<Uint8>(std::lround(c.a * alphaScale));
        mRaster->FillPolygon(mOutline.data(), mOutline.size(), c);
      }
      continue;
    }
    if (shape) {
      if (color.a == 0) continue;
      switch (cmd.type) {
        case CmdType::FillRect:
          if (Finite(cmd.rect)) mMesh.FillRect(cmd.rect, color);
          break;
        case CmdType::RoundedRect:
          if (Finite(cmd.rect)) mMesh.RoundedRect(cmd.rect, cmd.radius, color);
          break;
        case CmdType::Circle:
          if (Finite(cmd.rect)) mMesh.Ellipse(cmd.rect, color);
          break;
        case CmdType::Polygon:
          // Indices come with the list; a list that points past its points draws nothing for that command.
          if (cmd.first <= pts.size() && cmd.count <= pts.size() - cmd.first)
            mMesh.Polygon(pts.data() + cmd.first, cmd.count, color);
          break;
        case CmdType::Line:
          if (cmd.count >= 2 && cmd.first <= pts.size() && pts.size() - cmd.first >= 2)
            mMesh.Line(pts[cmd.first], pts[cmd.first + 1], cmd.thickness, color);
          break;
        default: break;
      }
      continue;
    }
    // Waiting shapes go out before a clip change too, since they belong under the clip that was in
    // force when they were listed.
    FlushShapes();
    switch (cmd.type) {
      case CmdType::Sprite: Sprite(cmd); break;
      case CmdType::Text:
        if (mRaster)
          SyncForRaster();
        else
          mQueued = true;
        if (cmd.first <= runs.size() && cmd.count <= runs.size() - cmd.first && Finite(cmd.rect))
          mText.Draw(runs.data() + cmd.first, cmd.count, cmd.rect, cmd.fontSize, cmd.align, cmd.valign, cmd.outline);
        break;
      case CmdType::ClipPush: PushClip(cmd.rect); break;
      case CmdType::ClipPop: PopClip(); break;
      default: break;
    }
  }
  // Shapes at the end of the list have no later command to flush them. This must come before the
  // clip reset, or they would escape a clip left open.
  FlushShapes();
  mClips.clear();
  ApplyClip();
}

void DrawListPainter::ApplyClip() {
  if (mClips.empty()) {
    SDL_RenderSetClipRect(mRenderer, nullptr);
    if (mRaster) mRaster->ResetClip();
    return;
  }
  // An empty clip must hide everything; SDL reads a zero-sized rectangle as "no clip".
  const SDL_Rect& c = mClips.back();
  // The replacement covers one pixel outside the target, so nothing shows. The raster is still
  // given the empty rectangle itself.
  const SDL_Rect applied = c.w > 0 && c.h > 0 ? c : SDL_Rect{-2, -2, 1, 1};
  SDL_RenderSetClipRect(mRenderer, &applied);
  if (mRaster) mRaster->SetClip(c);
}

void DrawListPainter::Sprite(const render::DrawCmd& cmd) {
  const SDL_Color tint = ToSdl(cmd.color);
  if (tint.a == 0 || !Finite(cmd.rect) || !Finite(cmd.src)) return;
  // Drawing into a surface needs the image's pixels, a renderer its texture.
  SDL_Surface* pixels = mRaster ? mSprites.Pixels(cmd.image, cmd.grayscale) : nullptr;
  SDL_Texture* texture = mRaster ? nullptr : mSprites.Get(cmd.image, cmd.grayscale);
  int tw = 0, th = 0;
  if (pixels) {
    tw = pixels->w;
    th = pixels->h;
  } else if (!texture || SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th) != 0) {
    // With a raster the texture is null by design, so an image without pixels also ends here.
    return;
  }
  // The source rectangle is cut to the image; an empty one draws nothing.
  const float x0 = std::clamp(cmd.src.x, 0.0f, float(tw)), y0 = std::clamp(cmd.src.y, 0.0f, float(th));
  // Both edges are clamped, not the width: x -10 with width 30 on a wide image gives 0 to 20, so
  // 20 pixels are read. The destination is not cut along with it.
  const float x1 = std::clamp(cmd.src.x + cmd.src.width, 0.0f, float(tw));
  const float y1 = std::clamp(cmd.src.y + cmd.src.height, 0.0f, float(th));
  SDL_Rect src{static_cast<int>(std::lround(x0)), static_cast<int>(std::lround(y0)),
                     static_cast<int>(std::lround(x1 - x0)), static_cast<int>(std::lround(y1 - y0))};
  if (src.w <= 0 || src.h <= 0) return;
  // A negative width or height mirrors the sprite.
  Rect d = cmd.rect;
  int flip = SDL_FLIP_NONE;
  // The origin moves to the true left edge: x 100 with width -40 becomes x 60 with width 40,
  // flipped.
  if (d.width < 0) {
    d.x += d.width;
    d.width = -d.width;
    flip |= SDL_FLIP_HORIZONTAL;
  }
  if (d.height < 0) {
    d.y += d.height;
    d.height = -d.height;
    flip |= SDL_FLIP_VERTICAL;
  }
  if (d.width <= 0 || d.height <= 0) return;
  if (mRaster) {
    // Into the surface: scaled once into a cached image, then copied pixel for pixel.
    const int x0 = static_cast<int>(std::lround(d.x)), y0 = static_cast<int>(std::lround(d.y));
    // Both edges are rounded, not the size, so neighbours meet. From 10.4 with width 10.4 the
    // sprite covers 10 to 21, and one starting at 20.8 begins at 21; a rounded width of 10 would
    // leave a gap.
    const int w = static_cast<int>(std::lround(d.x + d.width)) - x0, h = static_cast<int>(std::lround(d.y + d.height)) - y0;
    if (w <= 0 || h <= 0) return;
    SyncForRaster();
    // At its own size and unflipped, the image is copied directly and needs no scaled version.
    if (w == src.w && h == src.h && flip == SDL_FLIP_NONE)
      mRaster->Blit(pixels, src, x0, y0, tint);
    else if (SDL_Surface* scaled = mSprites.Scaled(cmd.image, cmd.grayscale, src, w, h, flip))
      mRaster->Blit(scaled, {0, 0, w, h}, x0, y0, tint);
    return;
  }
  const SDL_FRect dst{d.x, d.y, d.width, d.height};
  mQueued = true;
  // The tint is state kept by the texture, so it is set before each copy; otherwise the last
  // sprite's tint would carry over.
  SDL_SetTextureColorMod(texture, tint.r, tint.g, tint.b);
  SDL_SetTextureAlphaMod(texture, tint.a);
  if (flip == SDL_FLIP_NONE)
    SDL_RenderCopyF(mRenderer, texture, &src, &dst);
  else
    SDL_RenderCopyExF(mRenderer, texture, &src, &dst, 0, nullptr, static_cast<SDL_RendererFlip>(flip));
}

void DrawListPainter::PushClip(Rect r) {
  SDL_Rect clip{0, 0, 0, 0};
  // A rectangle that fails this test is still pushed, as an empty clip, so its matching pop stays
  // balanced.
  if (Finite(r) && r.width > 0 && r.height > 0) {
    // Edges round outward so partly covered pixels stay visible: x 10.4 with width 5.2 becomes 10
    // to 16.
    const float x0 = std::floor(r.x), y0 = std::floor(r.y);
    const float x1 = std::ceil(r.x + r.width), y1 = std::ceil(r.y + r.height);
    // The limit keeps the casts in range and lets position plus size fit an int.
    const float lim = 1 << 24;
    clip = {static_cast<int>(std::clamp(x0, -lim, lim)), static_cast<int>(std::clamp(y0, -lim, lim)),
            static_cast<int>(std::clamp(x1 - x0, 0.0f, lim)), static_cast<int>(std::clamp(y1 - y0, 0.0f, lim))};
  }
  if (!mClips.empty()) {
    SDL_Rect both{0, 0, 0, 0};
    // Intersecting with the top entry is enough, since each entry already lies within those below
    // it.
    if (!SDL_IntersectRect(&mClips.back(), &clip, &both)) both = {0, 0, 0, 0};
    clip = both;
  }
  mClips.push_back(clip);
  ApplyClip();
}

void DrawListPainter::PopClip() {
  if (mClips.empty()) return;  // an unmatched pop is ignored
  mClips.pop_back();
  ApplyClip();
}

}  // namespace sl::sdl
