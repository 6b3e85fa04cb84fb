/*
 * Composes one fixed picture as a list of draw commands from a viewport and a time, and draws
 * nothing itself. Each build clears the list and appends shapes back to front, so later ones cover
 * earlier ones. Positions are written in 720x1280 surface units with y upwards and pass through
 * two small converters into output pixels with y downwards. The sprite's source rectangle comes
 * from an atlas index that is read on first use and kept for the process.
 */
#include "frontends/sdl/TestPattern.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/Assets.h"

namespace sl::sdl {

namespace {

constexpr const char* kAtlas = "SpriteAtlas/GUI.png";

Color Hex(unsigned rgb, float a = 1) {
  return {((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, a};
}

// The atlas rectangle of a sprite, or an empty one.
Rect AtlasRect(const std::string& name) {
  // Loaded once, on the first call. Parsing runs without exceptions, so bad JSON yields a
  // discarded value, and the lookup below then throws and ends in the empty rectangle, as it does
  // for a missing sprite.
  static const nlohmann::json index = [] {
    std::string text;
    if (!Assets::ReadText("SpriteAtlas/GUI.json", text)) return nlohmann::json::object();
    return nlohmann::json::parse(text, nullptr, false);
  }();
  try {
    const auto& r = index.at("sprites").at(name);
    return {r.at(0).get<float>(), r.at(1).get<float>(), r.at(2).get<float>(), r.at(3).get<float>()};
  } catch (const nlohmann::json::exception&) {
    return {};
  }
}

}  // namespace

void TestPattern::Build(const Viewport& vp, double time, render::DrawList& out) {
  out.Clear();
  const float s = vp.scale();
  // Surface units (720x1280, origin bottom-left) to output pixels (origin top-left).
  auto R = [&](float x, float y, float w, float h) {
    // The flip needs the top edge, y + h, since the output counts from the top. R(0, 1160, 720,
    // 120) gives 1280 - 1160 - 120 = 0, flush with the top of the picture.
    return Rect{vp.x() + x * s, vp.y() + (1280 - y - h) * s, w * s, h * s};
  };
  auto P = [&](float x, float y) { return Vector2{vp.x() + x * s, vp.y() + (1280 - y) * s}; };

  // Covers the whole output rather than just the picture, so the letterbox bars get a colour too.
  out.FillRect({0, 0, float(vp.outputWidth()), float(vp.outputHeight())}, Hex(0x101018));
  // Battlefield: sky over grass, two bases, a road.
  out.FillRect(R(0, 700, 720, 580), Hex(0x8ED1F2));
  out.FillRect(R(0, 700, 720, 330), Hex(0x6CBF4A));
  out.Polygon({P(300, 700), P(420, 700), P(380, 1030), P(340, 1030)}, Hex(0xD9C38F));
  out.RoundedRect(R(300, 960, 120, 90), 12, Hex(0xD8433B));
  out.RoundedRect(R(300, 710, 120, 90), 12, Hex(0x2F7DE1));
  for (int i = 0; i < 6; ++i) {
    const float x = 120 + 95 * i + 20 * float(std::sin(time * 2 + i));
    out.Circle(R(x, 820 + 25 * (i % 2), 36, 36), i % 2 ? Hex(0xD8433B) : Hex(0x2F7DE1));
  }
  out.Line(P(40, 1005), P(680, 1005), 3, Hex(0xFFFFFF, 0.6f));
  // Heads-up bar.
  out.FillRect(R(0, 1160, 720, 120), Hex(0x3A4A66));
  // An empty rectangle means the index has no such sprite, and the picture then goes without it.
  if (Rect trophy = AtlasRect("Icon_ColorIcon_Trophy02_l"); trophy.width > 0)
    out.Sprite(kAtlas, trophy, R(20, 1180, 80, 80), Color::white());
  out.Text({{"1234", Color::white()}}, R(110, 1180, 200, 80), 44 * s, render::TextAlign::Left,
           render::TextVAlign::Middle, true);
  out.RoundedRect(R(520, 1185, 180, 70), 35 * s, Hex(0xFFC21F));
  out.Text({{"提示 ", Hex(0x4A3F36)}, {"Hint", Hex(0xB03020)}}, R(520, 1185, 180, 70), 34 * s,
           render::TextAlign::Center, render::TextVAlign::Middle);
  // The board as its scene data lays it out.
  out.RoundedRect(R(32, 52, 656, 656), 16 * s, Hex(0xBBADA0));
  static constexpr unsigned kTiles[4][4] = {{0xEEE4DA, 0xEDE0C8, 0, 0xF2B179},
                                            {0, 0xF59563, 0, 0},
                                            {0xF67C5F, 0, 0xEDCF72, 0},
                                            {0, 0, 0, 0xEDC22E}};
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 4; ++y) {
      // Cell centres lie 160 units apart and cells are 148 wide, which leaves gaps of 12. Column 0
      // spans 46 to 194 and column 1 starts at 206.
      const Rect cell = R(120 + 160 * x - 74, 140 + 160 * y - 74, 148, 148);
      // The table is written top row first while y counts upwards, so y = 0 reads kTiles[3]. A
      // zero entry is an empty cell.
      const unsigned tile = kTiles[3 - y][x];
      out.RoundedRect(cell, 10 * s, tile ? Hex(tile) : Hex(0xCDC1B4));
      if (tile)
        out.Text({{std::to_string(2 << ((x + y) % 6)), Hex(0x4A3F36)}}, cell, 56 * s, render::TextAlign::Center,
                 render::TextVAlign::Middle);
    }
  // The marker runs around the board's frame.
  const float t = float(std::fmod(time * 0.25, 1.0));
  // t goes from 0 to 1 in four seconds, then x jumps from 640 back to 40.
  out.Circle(R(40 + 600 * t, 20, 24, 24), Hex(0xFFFFFF, 0.8f));
  out.PushClip(R(0, 0, 720, 40));
  out.Text({{"Swipe Legion - test picture (the scene renderer is not built in)", Hex(0xFFFFFF, 0.7f)}},
           R(0, 0, 720, 40), 20 * s, render::TextAlign::Center, render::TextVAlign::Middle);
  out.PopClip();
}

}  // namespace sl::sdl
