/*
 * Flattens canvas trees into a list of graphics, sorts it by canvas order and then walk order, and
 * emits one sprite, rectangle or text command for each that would be visible. Every entry keeps
 * its root canvas, whose pixel rectangle maps the graphic into the viewport, while the nearest
 * enabled canvas decides its layer. The list is rebuilt on each paint; the coloured runs of texts
 * are kept between paints and rebuilt when their source changes.
 */
#include "render/CanvasPainter.h"

#include <algorithm>
#include <cmath>

#include "platform/Canvas.h"
#include "platform/GameObject.h"
#include "platform/Image.h"
#include "platform/RectTransform.h"
#include "platform/SpriteManager.h"
#include "platform/Text.h"

namespace sl::render {

namespace {

TextAlign HorizontalOf(TextAnchor a) {
  switch (a) {
    case TextAnchor::UpperLeft:
    case TextAnchor::MiddleLeft:
    case TextAnchor::LowerLeft: return TextAlign::Left;
    case TextAnchor::UpperRight:
    case TextAnchor::MiddleRight:
    case TextAnchor::LowerRight: return TextAlign::Right;
    default: return TextAlign::Center;
  }
}

TextVAlign VerticalOf(TextAnchor a) {
  switch (a) {
    case TextAnchor::UpperLeft:
    case TextAnchor::UpperCenter:
    case TextAnchor::UpperRight: return TextVAlign::Top;
    case TextAnchor::LowerLeft:
    case TextAnchor::LowerCenter:
    case TextAnchor::LowerRight: return TextVAlign::Bottom;
    default: return TextVAlign::Middle;
  }
}

// Light text gets a dark outline so it reads over busy art.
bool NeedsOutline(Color c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b > 0.6f; }

// A substring match on either spelling, so the word may stand anywhere in the material's name.
bool IsGray(const std::string& material) {
  return material.find("Gray") != std::string::npos || material.find("gray") != std::string::npos;
}

// One weighted brightness fills all three channels, so pure red becomes 0.299 gray; alpha is kept.
Color Desaturated(Color c) {
  const float l = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
  return {l, l, l, c.a};
}

}  // namespace

// Flips y by measuring from the surface's top edge to the rectangle's top. On a 720x1280 surface
// shown at 360x640, {0, 1180, 720, 100} becomes {0, 0, 360, 50}. Each axis scales on its own, and
// an empty surface side falls back to 1 instead of dividing by zero.
Rect CanvasPainter::ToOutput(Rect s, Rect p, Rect vp) {
  const float sx = p.width > 0 ? vp.width / p.width : 1;
  const float sy = p.height > 0 ? vp.height / p.height : 1;
  return {vp.x + (s.x - p.x) * sx, vp.y + (p.y + p.height - (s.y + s.height)) * sy, s.width * sx, s.height * sy};
}

void CanvasPainter::Paint(const std::vector<GameObject*>& roots, Rect viewport, DrawList& out) {
  mSeq = 0;
  mItems.clear();
  for (const GameObject* root : roots) {
    const Canvas* canvas = root->GetComponent<Canvas>();
    // A root with no enabled canvas is left out with its whole subtree, nested canvases included.
    if (!canvas || !canvas->enabled()) continue;
    Walk(*root, canvas, canvas->sortingOrder());
  }
  std::sort(mItems.begin(), mItems.end(),
            [](const Item& a, const Item& b) { return a.order != b.order ? a.order < b.order : a.seq < b.seq; });

  for (const Item& it : mItems) {
    const Rect pixels = it.root->pixelRect();
    const float sy = pixels.height > 0 ? viewport.height / pixels.height : 1;
    if (const auto* image = dynamic_cast<const Image*>(it.graphic)) {
      Color color = image->drawColor();
      if (color.a <= 0) continue;
      const Rect r = ToOutput(image->DrawRect(), pixels, viewport);
      if (r.width <= 0 || r.height <= 0) continue;
      const bool gray = IsGray(image->material());
      if (const Sprite* sprite = image->sprite()) {
        out.Sprite(sprite->image, sprite->rect, r, color);
        // The flag belongs to the command just pushed, so this must directly follow the Sprite
        // call.
        if (gray) out.cmds.back().grayscale = true;
      } else {
        // A plain rectangle has no image to turn gray, so its colour is converted here.
        out.FillRect(r, gray ? Desaturated(color) : color);
      }
    } else if (const auto* text = dynamic_cast<const Text*>(it.graphic)) {
      const RectTransform* rt = text->rectTransform();
      if (!rt) continue;
      // One walk up the layout gives both the box and the scale the font follows.
      const RectTransform::Space space = rt->WorldSpace();
      float x0 = space.origin.x + space.scale.x * space.rect.x;
      float x1 = x0 + space.scale.x * space.rect.width;
      float y0 = space.origin.y + space.scale.y * space.rect.y;
      float y1 = y0 + space.scale.y * space.rect.height;
      // A negative scale swaps the edges: origin 100, scale -1 and a rect from -50, 100 wide, give
      // 150 and 50. Sorting them keeps the width positive, or PaintText would drop the text.
      if (x1 < x0) std::swap(x0, x1);
      if (y1 < y0) std::swap(y0, y1);
      PaintText(*text, ToOutput({x0, y0, x1 - x0, y1 - y0}, pixels, viewport), std::fabs(space.scale.y) * sy, out);
    }
  }
}

// The order is passed by value, so a nested canvas changes it for its own subtree and not for its
// siblings.
void CanvasPainter::Walk(const GameObject& obj, const Canvas* root, int order) {
  if (!obj.activeSelf()) return;
  for (const auto& owned : obj.components()) {
    if (auto* nested = dynamic_cast<const Canvas*>(owned.get()); nested && nested != root && nested->enabled())
      order = nested->sortingOrder();
  }
  // A second loop, because a canvas on this object must set the order before its graphics are
  // recorded, wherever it stands among the components.
  for (const auto& owned : obj.components()) {
    auto* graphic = dynamic_cast<const Graphic*>(owned.get());
    if (graphic && graphic->enabled()) mItems.push_back({graphic, root, order, mSeq++});
  }
  for (const auto& child : obj.children()) Walk(*child, root, order);
}

void CanvasPainter::PaintText(const Text& text, Rect box, float scale, DrawList& out) {
  const Color color = text.drawColor();
  if (text.text().empty() || color.a <= 0 || box.width <= 0 || box.height <= 0) return;
  CachedRuns& cached = mRuns[&text];
  // A new entry has no runs, so it is filled on first use; later paints reuse it until the text,
  // colour or markup setting differs.
  if (cached.runs.empty() || cached.source != text.text() || !(cached.color == color) ||
      cached.rich != text.supportRichText()) {
    cached.source = text.text();
    cached.color = color;
    cached.rich = text.supportRichText();
    cached.runs.clear();
    const Color tint = text.tint();
    for (const TextRun& run : text.Runs())
      cached.runs.push_back({run.text, {run.color.r * tint.r, run.color.g * tint.g, run.color.b * tint.b,
                                        run.color.a * tint.a}});
    // Markup that yields no runs still stores one empty run, or the emptiness test above would
    // parse the text again on every paint.
    if (cached.runs.empty()) cached.runs.push_back({std::string(), color});
  }
  const float font = float(text.fontSize()) * scale;
  if (font < 1) return;
  // The outline is chosen once from the text's overall colour, not from the colours of its runs.
  out.Text(cached.runs, box, font, HorizontalOf(text.alignment()), VerticalOf(text.alignment()), NeedsOutline(color));
}

}  // namespace sl::render
