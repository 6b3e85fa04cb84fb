/*
 * Draws shapes and images with the CPU, straight into the 32-bit pixels of an SDL surface. Each
 * draw is first cut to mClip, which is kept within the surface, and the row writers rely on that
 * instead of checking again. FillPolygon measures edge coverage with several sampling lines per
 * pixel row, while rounded rectangles and ellipses derive it from the distance to their outline;
 * full pixels go to BlendRun as runs. On a cleared target with alpha, the stored colour ends up
 * multiplied by its alpha. Check Supports before constructing, since only Retarget does so itself.
 */
#include "frontends/sdl/SurfaceRaster.h"

#include <algorithm>
#include <cmath>

namespace sl::sdl {

namespace {

// x * a / 255 for bytes, rounded.
inline unsigned Mul255(unsigned x, unsigned a) {
  // Adding t >> 8 turns the division by 256 into a rounded one by 255: 100 * 100 gives t = 10128,
  // then 10167 >> 8 = 39, for an exact 39.2.
  const unsigned t = x * a + 128;
  return (t + (t >> 8)) >> 8;
}

// Source over destination. The caller has already worked the colour's own alpha into a, so c.a is
// not read here. Targets without alpha get 0xFF in the top byte.
inline Uint32 Blend(Uint32 d, const SDL_Color& c, unsigned a, bool hasAlpha) {
  const unsigned ia = 255 - a;
  const unsigned r = Mul255(c.r, a) + Mul255((d >> 16) & 0xFF, ia);
  const unsigned g = Mul255(c.g, a) + Mul255((d >> 8) & 0xFF, ia);
  const unsigned b = Mul255(c.b, a) + Mul255(d & 0xFF, ia);
  const unsigned da = hasAlpha ? a + Mul255(d >> 24, ia) : 0xFF;
  return (Uint32(std::min(da, 255u)) << 24) | (Uint32(std::min(r, 255u)) << 16) | (Uint32(std::min(g, 255u)) << 8) |
         Uint32(std::min(b, 255u));
}

bool Finite(float v) { return std::isfinite(v); }

}  // namespace

// Tests the colour masks and not the alpha mask, so surfaces with and without alpha both pass.
// Surfaces that need locking are refused because the drawing code never locks.
bool SurfaceRaster::Supports(const SDL_Surface* s) {
  return s && s->format && s->format->BytesPerPixel == 4 && s->format->Rmask == 0x00FF0000 &&
         s->format->Gmask == 0x0000FF00 && s->format->Bmask == 0x000000FF && !SDL_MUSTLOCK(s);
}

SurfaceRaster::SurfaceRaster(SDL_Surface* target)
    : mTarget(target), mHasAlpha(target->format->Amask == 0xFF000000u) {
  ResetClip();
}

void SurfaceRaster::Retarget(SDL_Surface* target) {
  // An unsuitable surface leaves the old target and its clip in force.
  if (!Supports(target)) return;
  mTarget = target;
  mHasAlpha = target->format->Amask == 0xFF000000u;
  ResetClip();
}

void SurfaceRaster::ResetClip() { mClip = {0, 0, mTarget->w, mTarget->h}; }

void SurfaceRaster::SetClip(const SDL_Rect& clip) {
  const SDL_Rect whole{0, 0, mTarget->w, mTarget->h};
  // An explicit empty box, so that every draw finds nothing to do when the clip misses the
  // surface.
  if (!SDL_IntersectRect(&clip, &whole, &mClip)) mClip = {0, 0, 0, 0};
}

// Blends the pixels from x0 up to but not including x1. The caller must have clipped both ends,
// and alpha replaces color.a.
void SurfaceRaster::BlendRun(Uint32* row, int x0, int x1, SDL_Color color, unsigned alpha) {
  if (x1 <= x0 || alpha == 0) return;
  if (alpha >= 255) {
    std::fill(row + x0, row + x1, 0xFF000000u | Uint32(color.r) << 16 | Uint32(color.g) << 8 | Uint32(color.b));
    return;
  }
  // Two channels per multiply: red and blue in one word, alpha and green in the other.
  const Uint32 ia = 255 - alpha;
  // Each channel has 16 bits to itself: the two products plus the rounding 128 reach at most
  // 65153, so nothing spills into the neighbour.
  const Uint32 srcRB = (Uint32(color.r) << 16 | color.b) * alpha;
  const Uint32 srcAG = (Uint32(mHasAlpha ? 255 : 0) << 16 | color.g) * alpha;
  const Uint32 keepA = mHasAlpha ? 0 : 0xFF000000u;
  for (int x = x0; x < x1; ++x) {
    const Uint32 d = row[x];
    Uint32 rb = (d & 0x00FF00FFu) * ia + srcRB + 0x00800080u;
    Uint32 ag = ((d >> 8) & 0x00FF00FFu) * ia + srcAG + 0x00800080u;
    // The rounded division of Mul255, done on two channels at once. Red and blue are shifted back
    // down; alpha and green already sit in their final bytes, so the next line only masks them.
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
    row[x] = rb | ag | keepA;
  }
}

void SurfaceRaster::FillRect(Rect r, SDL_Color color) {
  if (color.a == 0 || !(r.width > 0 && r.height > 0) || !Finite(r.x) || !Finite(r.y)) return;
  // Keeps huge or infinite edges within what an int can hold before the conversion.
  const float lim = 1 << 24;
  // A pixel is filled when its centre lies in the rectangle, left and top edges included, right
  // and bottom not. With x = 10.5 and width 2 that is pixels 10 and 11, so rectangles sharing an
  // edge neither overlap nor leave a gap.
  const int x0 = std::max(mClip.x, static_cast<int>(std::ceil(std::clamp(r.x - 0.5f, -lim, lim))));
  const int x1 = std::min(mClip.x + mClip.w, static_cast<int>(std::ceil(std::clamp(r.x + r.width - 0.5f, -lim, lim))));
  const int y0 = std::max(mClip.y, static_cast<int>(std::ceil(std::clamp(r.y - 0.5f, -lim, lim))));
  const int y1 = std::min(mClip.y + mClip.h, static_cast<int>(std::ceil(std::clamp(r.y + r.height - 0.5f, -lim, lim))));
  for (int y = y0; y < y1; ++y)
    BlendRun(reinterpret_cast<Uint32*>(static_cast<Uint8*>(mTarget->pixels) + y * mTarget->pitch), x0, x1, color,
             color.a);
}

// Adds the overlap of [a, b) with each pixel of [lo, hi), a line's share, to the coverage.
void SurfaceRaster::Accumulate(float a, float b, int lo, int hi, int base) {
  constexpr float kShare = 1.0f / kSubRows;
  const int p0 = std::max(lo, static_cast<int>(std::floor(a)));
  const int p1 = std::min(hi, static_cast<int>(std::ceil(b)));
  for (int p = p0; p < p1; ++p) {
    const float cov = std::min(b, float(p + 1)) - std::max(a, float(p));
    // A span from 3.25 to 5 adds 0.75 of a share to pixel 3 and a whole share to pixel 4. A pixel
    // covered on all sampling lines sums to about 1.
    if (cov > 0) mCover[p - base] += cov * kShare;
  }
}

// Fills by the even-odd rule: the crossings on each sampling line are sorted and paired, so an
// area wound twice stays empty. Rows with one span per line take a quick path; the others add up
// coverage. Both set the coverage they used back to 0, because mCover is cleared only once per
// polygon.
void SurfaceRaster::FillPolygon(const Vector2* pts, size_t n, SDL_Color color) {
  if (color.a == 0 || n < 3 || mClip.w <= 0 || mClip.h <= 0) return;
  float minX = pts[0].x, maxX = pts[0].x, minY = pts[0].y, maxY = pts[0].y;
  for (size_t i = 0; i < n; ++i) {
    // A single point that is not finite drops the whole polygon.
    if (!Finite(pts[i].x) || !Finite(pts[i].y)) return;
    minX = std::min(minX, pts[i].x);
    maxX = std::max(maxX, pts[i].x);
    minY = std::min(minY, pts[i].y);
    maxY = std::max(maxY, pts[i].y);
  }
  const int xs = std::max(mClip.x, static_cast<int>(std::floor(std::max(minX, -1e6f))));
  const int xe = std::min(mClip.x + mClip.w, static_cast<int>(std::ceil(std::min(maxX, 1e6f))));
  const int ys = std::max(mClip.y, static_cast<int>(std::floor(std::max(minY, -1e6f))));
  const int ye = std::min(mClip.y + mClip.h, static_cast<int>(std::ceil(std::min(maxY, 1e6f))));
  if (xe <= xs || ye <= ys) return;
  mCover.assign(static_cast<size_t>(xe - xs), 0.0f);
  mEdges.clear();
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    Vector2 a = pts[j], b = pts[i];
    if (a.y == b.y) continue;  // a flat edge crosses no sampling line
    // Edges run from top to bottom, so y0 is below y1 in value and the slope is x per step down.
    if (a.y > b.y) std::swap(a, b);
    mEdges.push_back({a.x, a.y, b.y, (b.x - a.x) / (b.y - a.y)});
  }
  // Sorted by top, so next only moves forward as the lines go down. mActive points into mEdges,
  // which must not grow from here on.
  std::sort(mEdges.begin(), mEdges.end(), [](const Edge& l, const Edge& r) { return l.y0 < r.y0; });
  mActive.clear();
  size_t next = 0;

  for (int y = ys; y < ye; ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(mTarget->pixels) + y * mTarget->pitch);
    // The crossings of each sampling line, kept as spans when every line has exactly two.
    bool simple = true;
    mSpans.clear();
    int coverLo = xe, coverHi = xs;
    for (int s = 0; s < kSubRows; ++s) {
      // Each line samples the middle of its share of the row.
      const float sy = float(y) + (float(s) + 0.5f) / kSubRows;
      // Edges join when the line reaches their top and leave after their bottom.
      while (next < mEdges.size() && mEdges[next].y0 <= sy) mActive.push_back(&mEdges[next++]);
      // An edge holds its top but not its bottom, so a corner shared by two edges counts once and
      // the crossings stay paired. Edges that end above the clip join and leave here before they
      // are used.
      std::erase_if(mActive, [sy](const Edge* e) { return e->y1 <= sy; });
      mCross.clear();
      for (const Edge* e : mActive) mCross.push_back(e->x0 + (sy - e->y0) * e->dxdy);
      if (mCross.size() == 2) {
        if (mCross[0] > mCross[1]) std::swap(mCross[0], mCross[1]);
      } else {
        std::sort(mCross.begin(), mCross.end());
      }
      // A line with no crossing also counts, so rows where the shape begins or ends partway take
      // the general path.
      if (mCross.size() != 2) simple = false;
      for (size_t k = 0; k + 1 < mCross.size(); k += 2) {
        mSpans.push_back(mCross[k]);
        mSpans.push_back(mCross[k + 1]);
      }
    }
    if (!simple) {
      // Any other row: coverage for every span over the whole width.
      for (size_t k = 0; k < mSpans.size(); k += 2) {
        Accumulate(mSpans[k], mSpans[k + 1], xs, xe, xs);
        coverLo = std::min(coverLo, std::max(xs, static_cast<int>(std::floor(mSpans[k]))));
        coverHi = std::max(coverHi, std::min(xe, static_cast<int>(std::ceil(mSpans[k + 1]))));
      }
    }
    if (simple && !mSpans.empty()) {
      // One span per line: the pixels inside every line's span are fully covered and filled
      // directly; only the edges between the outermost and the innermost ends need coverage.
      float innerL = -1e9f, innerR = 1e9f, outerL = 1e9f, outerR = -1e9f;
      for (size_t k = 0; k < mSpans.size(); k += 2) {
        // Spans 2.3 to 9.6 and 1.8 to 9.9 give inner ends 3 and 9 and outer ends 1 and 10: pixels
        // 3 to 8 are filled directly, and 1, 2 and 9 by coverage.
        innerL = std::max(innerL, std::ceil(mSpans[k]));
        innerR = std::min(innerR, std::floor(mSpans[k + 1]));
        outerL = std::min(outerL, std::floor(mSpans[k]));
        outerR = std::max(outerR, std::ceil(mSpans[k + 1]));
      }
      const int oL = std::max(xs, static_cast<int>(outerL)), oR = std::min(xe, static_cast<int>(outerR));
      int iL = std::clamp(static_cast<int>(innerL), oL, oR), iR = std::clamp(static_cast<int>(innerR), oL, oR);
      // The left part then takes in the whole row and the right part is empty.
      if (iR <= iL) iL = iR = oR;  // no fully covered middle
      for (size_t k = 0; k < mSpans.size(); k += 2) {
        Accumulate(mSpans[k], mSpans[k + 1], oL, iL, xs);
        Accumulate(mSpans[k], mSpans[k + 1], iR, oR, xs);
      }
      BlendRun(row, iL, iR, color, color.a);
      for (int part = 0; part < 2; ++part) {
        const int from = part ? iR : oL, to = part ? oR : iL;
        for (int x = from; x < to; ++x) {
          float& c = mCover[x - xs];
          // The sum of shares may come out slightly above 1, hence the limit; adding 0.5 rounds to
          // the nearest alpha.
          const unsigned a = static_cast<unsigned>(std::min(c, 1.0f) * color.a + 0.5f);
          c = 0;
          if (a) row[x] = Blend(row[x], color, a, mHasAlpha);
        }
      }
    } else if (!simple) {
      // These bounds take in every pixel Accumulate touched in this row, so the loop also clears
      // all of it.
      for (int x = coverLo; x < coverHi; ++x) {
        float& c = mCover[x - xs];
        const unsigned a = static_cast<unsigned>(std::min(c, 1.0f) * color.a + 0.5f);
        c = 0;
        if (a) row[x] = Blend(row[x], color, a, mHasAlpha);
      }
    }
  }
}

// Copies without scaling. The tint's colour multiplies the image's colour and its alpha multiplies
// the image's alpha; the image must be ARGB8888 with colour not yet multiplied by alpha.
void SurfaceRaster::Blit(const SDL_Surface* image, const SDL_Rect& from, int x, int y, SDL_Color tint) {
  if (!image || tint.a == 0 || image->format->format != SDL_PIXELFORMAT_ARGB8888) return;
  SDL_Rect src = from;
  const SDL_Rect bounds{0, 0, image->w, image->h};
  if (!SDL_IntersectRect(&src, &bounds, &src)) return;
  // Moves the target by whatever was cut off the source: if from.x is -3, the source starts at 0
  // and x grows by 3.
  x += src.x - from.x;
  y += src.y - from.y;
  // The part that lands inside the clip.
  const int x0 = std::max(x, mClip.x), y0 = std::max(y, mClip.y);
  const int x1 = std::min(x + src.w, mClip.x + mClip.w), y1 = std::min(y + src.h, mClip.y + mClip.h);
  if (x1 <= x0 || y1 <= y0) return;
  const bool white = tint.r == 255 && tint.g == 255 && tint.b == 255;
  const unsigned ta = tint.a;
  for (int ty = y0; ty < y1; ++ty) {
    Uint32* row = Row(ty);
    // Shifted by src.x - x, so the target's column number indexes the source row as well.
    const auto* srow = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(image->pixels) +
                                                       (src.y + ty - y) * image->pitch) + (src.x - x);
    for (int tx = x0; tx < x1; ++tx) {
      Uint32 s = srow[tx];
      unsigned a = s >> 24;
      if (ta != 255) a = Mul255(a, ta);
      if (a == 0) continue;
      if (!white)
        s = (Uint32(Mul255((s >> 16) & 0xFF, tint.r)) << 16) | (Uint32(Mul255((s >> 8) & 0xFF, tint.g)) << 8) |
            Uint32(Mul255(s & 0xFF, tint.b));
      if (a == 255) {
        row[tx] = 0xFF000000u | (s & 0x00FFFFFFu);
        continue;
      }
      const Uint32 d = row[tx], ia = 255 - a;
      // The same two-channel blend as in BlendRun, with an alpha of its own for each pixel.
      Uint32 rb = (d & 0x00FF00FFu) * ia + (s & 0x00FF00FFu) * a + 0x00800080u;
      Uint32 ag = ((d >> 8) & 0x00FF00FFu) * ia + ((mHasAlpha ? 0x00FF0000u : 0) | ((s >> 8) & 0xFFu)) * a + 0x00800080u;
      rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
      ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
      row[tx] = rb | ag | (mHasAlpha ? 0 : 0xFF000000u);
    }
  }
}

void SurfaceRaster::BlendPixel(Uint32* row, int x, SDL_Color color, float coverage) {
  // Negated so that a NaN coverage is dropped too.
  if (!(coverage > 0)) return;
  const unsigned a = static_cast<unsigned>(std::min(coverage, 1.0f) * color.a + 0.5f);
  if (a) row[x] = Blend(row[x], color, a, mHasAlpha);
}

// Rounds the box outwards to whole pixels and cuts it to the clip. When it returns false there is
// nothing to draw, and the outputs may not have been set.
bool SurfaceRaster::ClipBox(float left, float top, float right, float bottom, int& x0, int& y0, int& x1,
                            int& y1) const {
  if (!Finite(left) || !Finite(top) || !Finite(right) || !Finite(bottom)) return false;
  x0 = std::max(mClip.x, static_cast<int>(std::floor(std::max(left, -1e6f))));
  x1 = std::min(mClip.x + mClip.w, static_cast<int>(std::ceil(std::min(right, 1e6f))));
  y0 = std::max(mClip.y, static_cast<int>(std::floor(std::max(top, -1e6f))));
  y1 = std::min(mClip.y + mClip.h, static_cast<int>(std::ceil(std::min(bottom, 1e6f))));
  return x1 > x0 && y1 > y0;
}

void SurfaceRaster::FillRoundedRect(Rect r, float radius, SDL_Color color) {
  if (color.a == 0 || !(r.width > 0 && r.height > 0)) return;
  const float hx = r.width * 0.5f, hy = r.height * 0.5f;
  radius = std::clamp(Finite(radius) ? radius : 0.0f, 0.0f, std::min(hx, hy));
  const float cx = r.x + hx, cy = r.y + hy;
  int x0, y0, x1, y1;
  // The extra pixel on each side makes room for the soft edge, which reaches half a pixel past the
  // outline.
  if (!ClipBox(r.x - 1, r.y - 1, r.x + r.width + 1, r.y + r.height + 1, x0, y0, x1, y1)) return;
  // Signed distance from a pixel centre to the outline: negative inside.
  const float bx = hx - radius, by = hy - radius;
  auto distance = [&](float px, float py) {
    const float qx = std::abs(px - cx) - bx, qy = std::abs(py - cy) - by;
    const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - radius;
  };
  for (int y = y0; y < y1; ++y) {
    Uint32* row = Row(y);
    const float py = float(y) + 0.5f;
    const float qy = std::abs(py - cy) - by;
    // Half the width of the shape on this row; pixels well inside it are plain fill.
    float half = hx;
    // Rows level with the rounded corners are narrower by the circle's equation.
    if (qy > 0) half = qy < radius ? bx + std::sqrt(radius * radius - qy * qy) : 0.0f;
    int fullL = x1, fullR = x1;
    if (distance(cx, py) <= -0.5f && half > 1.5f) {
      fullL = std::clamp(static_cast<int>(std::ceil(cx - half + 1.0f)), x0, x1);
      fullR = std::clamp(static_cast<int>(std::floor(cx + half - 1.0f)), fullL, x1);
    }
    // Coverage is 0.5 minus the distance: half on the outline, full from half a pixel inside, none
    // from half a pixel outside. Without a plain run, fullL is x1 and this loop does the whole
    // row.
    for (int x = x0; x < fullL; ++x) BlendPixel(row, x, color, 0.5f - distance(float(x) + 0.5f, py));
    BlendRun(row, fullL, fullR, color, color.a);
    for (int x = std::max(fullR, fullL); x < x1; ++x) BlendPixel(row, x, color, 0.5f - distance(float(x) + 0.5f, py));
  }
}

void SurfaceRaster::FillEllipse(Rect box, SDL_Color color) {
  if (color.a == 0 || !(box.width > 0 && box.height > 0)) return;
  const float rx = box.width * 0.5f, ry = box.height * 0.5f;
  const float cx = box.x + rx, cy = box.y + ry;
  int x0, y0, x1, y1;
  if (!ClipBox(box.x - 1, box.y - 1, box.x + box.width + 1, box.y + box.height + 1, x0, y0, x1, y1)) return;
  const float irx2 = 1.0f / (rx * rx), iry2 = 1.0f / (ry * ry);
  // Distance to the outline, to first order: the implicit function over its gradient.
  auto distance = [&](float px, float py) {
    const float dx = px - cx, dy = py - cy;
    // f is 0 on the outline and g is the length of its gradient. On a circle of radius 10, a point
    // 10.5 from the centre gives 0.1025 / 0.21 = 0.488 for a true 0.5.
    const float f = dx * dx * irx2 + dy * dy * iry2 - 1.0f;
    const float gx = dx * irx2, gy = dy * iry2;
    const float g = 2.0f * std::sqrt(gx * gx + gy * gy);
    // The gradient vanishes at the centre, so the depth there is given directly.
    return g > 1e-6f ? f / g : -std::min(rx, ry);
  };
  for (int y = y0; y < y1; ++y) {
    Uint32* row = Row(y);
    const float py = float(y) + 0.5f, dy = py - cy;
    // Pixels inside an ellipse a pixel smaller are plain fill.
    int fullL = x1, fullR = x1;
    const float srx = rx - 1.0f, sry = ry - 1.0f;
    if (srx > 0.5f && sry > 0.5f && std::abs(dy) < sry) {
      const float half = srx * std::sqrt(1.0f - dy * dy / (sry * sry));
      // Picks the pixels whose centres lie within the smaller ellipse: with cx = 20 and half = 9
      // the run is 11 up to but not including 29.
      fullL = std::clamp(static_cast<int>(std::ceil(cx - half - 0.5f)), x0, x1);
      fullR = std::clamp(static_cast<int>(std::floor(cx + half - 0.5f)) + 1, fullL, x1);
    }
    // The row's outer reach, a pixel beyond the outline.
    const float t = 1.0f - dy * dy / ((ry + 1.0f) * (ry + 1.0f));
    // Such a row lies beyond the ellipse enlarged by a pixel, so it has neither edge nor plain
    // pixels.
    if (t <= 0) continue;
    const float reach = (rx + 1.0f) * std::sqrt(t);
    const int outL = std::max(x0, static_cast<int>(std::floor(cx - reach)));
    const int outR = std::min(x1, static_cast<int>(std::ceil(cx + reach)));
    // Only the pixels between the outer reach and the plain run need the distance. Without a plain
    // run this loop goes on to outR and the last one does nothing.
    for (int x = outL; x < std::min(fullL, outR); ++x) BlendPixel(row, x, color, 0.5f - distance(float(x) + 0.5f, py));
    BlendRun(row, fullL, fullR, color, color.a);
    for (int x = std::max(fullR, outL); x < outR; ++x) BlendPixel(row, x, color, 0.5f - distance(float(x) + 0.5f, py));
  }
}

}  // namespace sl::sdl
