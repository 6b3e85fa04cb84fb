// A flat list of draw commands in output pixels: what every front end (the
// window, the phone browser, an offscreen screenshot) executes to draw one
// frame. Built from the scene by the scene renderer, so all front ends draw
// the same picture and tests can inspect drawing without a display.
//
// Coordinates: output pixels, origin at the TOP-left corner, x right, y
// down. Commands are drawn in list order (later ones on top). Colours are
// straight (not premultiplied) alpha.
#pragma once

#include <cstdint>
#include <string>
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

}  // namespace sl::render
