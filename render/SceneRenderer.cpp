/*
 * Builds a frame from back to front: letterbox bars, battlefield, board, flying sends, then UI.
 * Build fits the camera to the viewport first, because the layout scale and the projections used
 * afterwards come from it. It then sorts the scene's top-level objects into one list per painter
 * and notes where each layer's commands begin and end. The sections follow one another without
 * gaps, so a new layer has to carry the chain on.
 */
#include "render/SceneRenderer.h"

#include <algorithm>
#include <cmath>

#include "board/Game2048Manager.h"
#include "model/GameConst.h"
#include "linkboard/LinkGameManager.h"
#include "platform/Canvas.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "render/ShapePainter.h"

namespace sl::render {

// Sizes are floored first, and fmax turns NaN into 0, so a bad or sub-pixel output gives an empty
// rect. An output of 1920 x 1080 is too wide: the width becomes round(607.5) = 608 and x = (1920 -
// 608) / 2 = 656. One of 1000 x 3000 is too tall: the height becomes 2444 and y = 278.
Rect SceneRenderer::Viewport(Vector2 outputSize) {
  const float w = std::floor(std::fmax(outputSize.x, 0.0f)), h = std::floor(std::fmax(outputSize.y, 0.0f));
  if (!(w > 0) || !(h > 0)) return {};
  float vw = w, vh = h;
  if (w / h > kAspect)
    vw = std::clamp(std::round(h * kAspect), 1.0f, w);
  else if (w / h < kTallestAspect)
    vh = std::clamp(std::round(w / kTallestAspect), 1.0f, h);
  return {std::floor((w - vw) / 2), std::floor((h - vh) / 2), vw, vh};
}

void SceneRenderer::Build(Scene& scene, Vector2 outputSize, DrawList& out) {
  out.Clear();
  mSections = {};
  const Rect vp = Viewport(outputSize);
  // With no viewport the list stays empty, the sections stay zero and the camera keeps its
  // previous viewport.
  if (vp.width <= 0 || vp.height <= 0) return;
  mCamera.SetViewport(vp);

  // Dark bars where the picture does not reach.
  if (vp.x > 0) {
    out.FillRect({0, 0, vp.x, outputSize.y}, kLetterbox);
    // Measured from the unrounded output size, so this bar also covers the odd pixel or fraction
    // that Viewport's flooring leaves over.
    out.FillRect({vp.x + vp.width, 0, outputSize.x - vp.x - vp.width, outputSize.y}, kLetterbox);
  }
  if (vp.y > 0) {
    out.FillRect({0, 0, outputSize.x, vp.y}, kLetterbox);
    out.FillRect({0, vp.y + vp.height, outputSize.x, outputSize.y - vp.y - vp.height}, kLetterbox);
  }

  // Sort the top-level objects by the surface they stand on.
  mWorld.clear();
  mBoards.clear();
  mCanvases.clear();
  // What the painters read besides the objects they draw: the swipe board's
  // sends and the tile colours, from the scene being drawn.
  const Game2048Manager* swipe = nullptr;
  const GameConst* balance = nullptr;
  for (const auto& child : scene.root().children()) {
    GameObject* obj = child.get();
    // Looked up before the activeSelf test, so an inactive object can still supply the sends or
    // the colours. The first one in child order wins.
    if (!swipe) swipe = obj->GetComponent<Game2048Manager>();
    if (!balance) balance = obj->GetComponent<GameConst>();
    if (!obj->activeSelf()) continue;
    if (obj->GetComponent<Canvas>())
      mCanvases.push_back(obj);
    else if (obj->GetComponent<Game2048Manager>() || obj->GetComponent<LinkGameManager>())
      mBoards.push_back(obj);
    else
      mWorld.push_back(obj);
  }

  out.PushClip(vp);
  // The battlefield from the viewport's top down to the board's top edge.
  const float s = mCamera.layoutScale();
  const Rect field{vp.x, vp.y, vp.width, mCamera.bandBottom() * s};
  mSections.battlefieldBegin = static_cast<uint32_t>(out.cmds.size());
  out.PushClip(field);
  mBattlefield.UseBoard(swipe, balance);
  mBattlefield.Paint(mWorld, mCamera, field, out);
  out.PopClip();
  mSections.battlefieldEnd = static_cast<uint32_t>(out.cmds.size());

  mSections.boardBegin = mSections.battlefieldEnd;
  // The board with its tiles: one picture while no tile moves.
  const size_t board = out.BeginGroup(0);
  out.FillRect({vp.x, field.y + field.height, vp.width, vp.height - field.height}, BoardPainter::kBackdrop);
  mBoard.Paint(mBoards, vp, out);
  out.EndGroup(board);
  mSections.boardEnd = static_cast<uint32_t>(out.cmds.size());

  mSections.sendsBegin = mSections.boardEnd;
  PaintSends(vp, scene.time(), swipe, balance, out);
  mSections.sendsEnd = static_cast<uint32_t>(out.cmds.size());

  mSections.uiBegin = mSections.sendsEnd;
  mUI.Paint(mCanvases, vp, out);
  mSections.uiEnd = static_cast<uint32_t>(out.cmds.size());
  out.PopClip();
}

void SceneRenderer::PaintSends(const Rect& vp, double now, const Game2048Manager* board, const GameConst* gc,
                               DrawList& out) {
  if (!board || board->Sends().empty()) return;
  const float s = mCamera.layoutScale();
  for (const Game2048Manager::Send& send : board->Sends()) {
    const float t = float(now - send.time) / Game2048Manager::kSendTime;
    // Finished sends may still be in the list; they are skipped here, not removed.
    if (t < 0 || t >= 1) continue;
    // send.from is in layout units with y counted up from the viewport's bottom, while the
    // output's y runs down. At s = 1.5 a y of 200 lands 300 pixels above the bottom edge.
    const Vector2 from{vp.x + send.from.x * s, vp.y + vp.height - send.from.y * s};
    const Camera::Projected at = mCamera.Project(send.to + Vector3{0, 0.8f, 0});
    if (!at.visible) continue;
    const Vector2 to = at.point;
    const Color colour = gc ? gc->GetColor(send.level) : Color::white();
    // Along a slight arc, slow off the tile and fast into the field.
    auto where = [&](float k) {
      // Squaring k makes the slow start: at half time the token has gone a quarter of the way. The
      // sideways push peaks there at 40 layout units and fades to nothing at both ends. Keeping
      // len at 1 or more avoids dividing by zero when both ends meet.
      const Vector2 line = from + (to - from) * (k * k);
      const Vector2 d = to - from;
      const float len = std::max(1.0f, d.magnitude());
      return line + Vector2{-d.y / len, d.x / len} * (std::sin(k * kPi) * 40 * s);
    };
    const float size = (34 - 14 * t) * s;
    // Four echoes trail the token, 0.06 to 0.24 of the flight behind it. The oldest is drawn
    // first, at 0.4 of the size and 0.1 alpha, so the newer, stronger ones cover it. Early on, k
    // stops at 0 and they wait at the start.
    for (int i = 4; i >= 1; --i) {
      const float k = std::max(0.0f, t - 0.06f * float(i));
      const float d = size * (1 - 0.15f * float(i));
      const Vector2 c = where(k);
      out.Circle({c.x - d / 2, c.y - d / 2, d, d}, WithAlpha(colour, 0.5f - 0.1f * float(i)));
    }
    const Vector2 c = where(t);
    // Drawn before the token and 3 layout units wider on each side, so only a white rim shows.
    const float ring = size + 6 * s;
    out.Circle({c.x - ring / 2, c.y - ring / 2, ring, ring}, Color{1, 1, 1, 0.9f});
    out.Circle({c.x - size / 2, c.y - size / 2, size, size}, colour);
  }
}

}  // namespace sl::render
