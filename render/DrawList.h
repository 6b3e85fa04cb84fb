// A flat list of draw commands in output pixels: what every front end (the
// window, the phone browser, an offscreen screenshot) executes to draw one
// frame. Built from the scene by the scene renderer, so all front ends draw
// the same picture and tests can inspect drawing without a display.
//
// Coordinates: output pixels, origin at the TOP-left corner, x right, y
// down. Commands are drawn in list order (later ones on top). Colours are
// straight (not premultiplied) alpha.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/Math.h"

namespace sl::render {

enum class CmdType : uint8_t {
  FillRect,     // rect, color
  RoundedRect,  // rect, radius, color
  Circle,       // rect is the bounding square (or ellipse box), color
  Polygon,      // points [first, first + count) of DrawList::points, filled convex or simple, color
  Line,         // points [first, first + 2), thickness, color
  Sprite,       // image + src (pixels in the image, origin top-left) drawn into rect, tinted by color
  Text,         // runs [first, first + count) of DrawList::runs inside rect, fontSize, align
  ClipPush,     // rect: clip later commands to it (nested clips intersect)
  ClipPop,
  // Marks the next `count` commands as one picture that recurs frame to frame
  // (a soldier in one pose, a badge): equal `key`s draw the same commands up
  // to where they stand and a size within a step. rect is their bounds. A
  // front end may draw the group once into a bitmap and reuse it for every
  // equal key; one that does not simply draws the commands.
  GroupBegin,
  GroupEnd,
};

// The smallest line height, in pixels of the 720-wide layout, of text a player
// must read: 10 CSS pixels of font on a phone 390 CSS pixels wide.
constexpr float kReadableTextHeight = 22;

enum class TextAlign : uint8_t { Left, Center, Right };
enum class TextVAlign : uint8_t { Top, Middle, Bottom };

struct TextRunCmd {
  std::string text;  // UTF-8, may hold Chinese
  Color color;
};

struct DrawCmd {
  CmdType type = CmdType::FillRect;
  Color color = Color::white();
  Rect rect;              // x, y = top-left corner in output pixels
  float radius = 0;       // RoundedRect corner radius
  float thickness = 1;    // Line
  uint32_t first = 0;     // Polygon/Line: index into points; Text: index into runs
  uint32_t count = 0;
  // Sprite
  std::string image;      // asset path relative to assets/, e.g. "SpriteAtlas/GUI.png"
  Rect src;               // pixels inside the image, origin top-left
  // Text
  float fontSize = 16;    // pixels of a line's height
  TextAlign align = TextAlign::Center;
  TextVAlign valign = TextVAlign::Middle;
  bool outline = false;   // a dark outline for text over busy art
  // Sprite: drawn in shades of gray (a locked or unavailable item); front ends
  // that cannot may draw it as usual.
  bool grayscale = false;
  // GroupBegin
  uint64_t key = 0;
};

class DrawList {
 public:
  void Clear() {
    cmds.clear();
    points.clear();
    runs.clear();
  }
  void FillRect(Rect r, Color c) { Push(Make(CmdType::FillRect, c, r)); }
  void RoundedRect(Rect r, float radius, Color c) {
    DrawCmd& d = Push(Make(CmdType::RoundedRect, c, r));
    d.radius = radius;
  }
  void Circle(Rect box, Color c) { Push(Make(CmdType::Circle, c, box)); }
  void Polygon(const std::vector<Vector2>& pts, Color c) {
    DrawCmd& d = Push(Make(CmdType::Polygon, c, {}));
    d.first = static_cast<uint32_t>(points.size());
    d.count = static_cast<uint32_t>(pts.size());
    points.insert(points.end(), pts.begin(), pts.end());
  }
  void Line(Vector2 a, Vector2 b, float thickness, Color c) {
    DrawCmd& d = Push(Make(CmdType::Line, c, {}));
    d.thickness = thickness;
    d.first = static_cast<uint32_t>(points.size());
    d.count = 2;
    points.push_back(a);
    points.push_back(b);
  }
  void Sprite(const std::string& image, Rect src, Rect dst, Color tint) {
    DrawCmd& d = Push(Make(CmdType::Sprite, tint, dst));
    d.image = image;
    d.src = src;
  }
  // One run per colour, in reading order.
  void Text(const std::vector<TextRunCmd>& textRuns, Rect box, float fontSize, TextAlign align, TextVAlign valign,
            bool outline = false) {
    DrawCmd& d = Push(Make(CmdType::Text, Color::white(), box));
    d.fontSize = fontSize;
    d.align = align;
    d.valign = valign;
    d.outline = outline;
    d.first = static_cast<uint32_t>(runs.size());
    d.count = static_cast<uint32_t>(textRuns.size());
    runs.insert(runs.end(), textRuns.begin(), textRuns.end());
  }
  void PushClip(Rect r) { Push(Make(CmdType::ClipPush, Color::white(), r)); }
  void PopClip() { Push(Make(CmdType::ClipPop, Color::white(), {})); }
  // Opens a group of the commands that follow; returns the handle for EndGroup.
  size_t BeginGroup(uint64_t key) {
    DrawCmd& d = Push(Make(CmdType::GroupBegin, Color{0, 0, 0, 0}, {}));
    d.key = key;
    return cmds.size() - 1;
  }
  // Closes the group: its bounds and length go to its marker; a group with nothing in it is dropped.
  // A group opened with key 0 gets the key of what it draws (ContentKey).
  void EndGroup(size_t begin);
  // A key of commands [from, to) as a picture: their kinds, colours, images, texts and places relative to
  // their bounds to a quarter pixel, so the same shapes anywhere on the screen share it.
  uint64_t ContentKey(size_t from, size_t to, Rect bounds) const;

  // Bounds of the ink of commands [from, to): rect, points and line widths, in output pixels.
  Rect Bounds(size_t from, size_t to) const;

  std::vector<DrawCmd> cmds;
  std::vector<Vector2> points;
  std::vector<TextRunCmd> runs;

 private:
  static DrawCmd Make(CmdType type, Color color, Rect rect) {
    DrawCmd d;
    d.type = type;
    d.color = color;
    d.rect = rect;
    return d;
  }
  DrawCmd& Push(DrawCmd&& d) {
    cmds.push_back(std::move(d));
    return cmds.back();
  }
};

inline Rect DrawList::Bounds(size_t from, size_t to) const {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool any = false;
  auto add = [&](float ax, float ay, float bx, float by) {
    if (ax > bx) std::swap(ax, bx);
    if (ay > by) std::swap(ay, by);
    if (!any) {
      x0 = ax, y0 = ay, x1 = bx, y1 = by;
      any = true;
      return;
    }
    x0 = std::min(x0, ax), y0 = std::min(y0, ay), x1 = std::max(x1, bx), y1 = std::max(y1, by);
  };
  for (size_t i = from; i < to && i < cmds.size(); ++i) {
    const DrawCmd& c = cmds[i];
    switch (c.type) {
      case CmdType::Polygon:
      case CmdType::Line: {
        const float pad = c.type == CmdType::Line ? c.thickness * 0.5f : 0;
        for (uint32_t k = c.first; k < c.first + c.count && k < points.size(); ++k)
          add(points[k].x - pad, points[k].y - pad, points[k].x + pad, points[k].y + pad);
        break;
      }
      case CmdType::GroupBegin:
      case CmdType::GroupEnd:
      case CmdType::ClipPop: break;
      default: add(c.rect.x, c.rect.y, c.rect.x + c.rect.width, c.rect.y + c.rect.height); break;
    }
  }
  return any ? Rect{x0, y0, x1 - x0, y1 - y0} : Rect{};
}

inline uint64_t DrawList::ContentKey(size_t from, size_t to, Rect bounds) const {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](int64_t v) {
    for (int i = 0; i < 8; ++i) h = (h ^ uint64_t((v >> (8 * i)) & 0xff)) * 1099511628211ull;
  };
  auto quarter = [](float v) { return std::isfinite(v) ? int64_t(std::lround(v * 4)) : int64_t(0); };
  mix(3);
  mix(quarter(bounds.width)), mix(quarter(bounds.height));
  for (size_t i = from; i < to && i < cmds.size(); ++i) {
    const DrawCmd& c = cmds[i];
    mix(int64_t(c.type));
    for (float channel : {c.color.r, c.color.g, c.color.b, c.color.a}) mix(quarter(channel * 255));
    mix(quarter(c.rect.x - bounds.x)), mix(quarter(c.rect.y - bounds.y));
    mix(quarter(c.rect.width)), mix(quarter(c.rect.height));
    mix(quarter(c.radius)), mix(quarter(c.thickness));
    if (c.type == CmdType::Polygon || c.type == CmdType::Line)
      for (uint32_t k = c.first; k < c.first + c.count && k < points.size(); ++k)
        mix(quarter(points[k].x - bounds.x)), mix(quarter(points[k].y - bounds.y));
    if (c.type == CmdType::Sprite) {
      for (char ch : c.image) mix(ch);
      mix(quarter(c.src.x)), mix(quarter(c.src.y)), mix(quarter(c.src.width)), mix(quarter(c.src.height));
      mix(c.grayscale);
    }
    if (c.type == CmdType::Text) {
      mix(quarter(c.fontSize)), mix(int64_t(c.align)), mix(int64_t(c.valign)), mix(c.outline);
      for (uint32_t k = c.first; k < c.first + c.count && k < runs.size(); ++k) {
        for (char ch : runs[k].text) mix(ch);
        for (float channel : {runs[k].color.r, runs[k].color.g, runs[k].color.b, runs[k].color.a})
          mix(quarter(channel * 255));
      }
    }
  }
  return h;
}

inline void DrawList::EndGroup(size_t begin) {
  if (begin >= cmds.size() || cmds[begin].type != CmdType::GroupBegin) return;
  if (begin + 1 == cmds.size()) {
    cmds.pop_back();
    return;
  }
  DrawCmd& marker = cmds[begin];
  marker.count = static_cast<uint32_t>(cmds.size() - begin - 1);
  marker.rect = Bounds(begin + 1, cmds.size());
  if (marker.key == 0) marker.key = ContentKey(begin + 1, cmds.size(), marker.rect);
  Push(Make(CmdType::GroupEnd, Color{0, 0, 0, 0}, {}));
}

}  // namespace sl::render
