#include "render/SceneRenderer.h"

#include <algorithm>
#include <cmath>

#include "board/Game2048Manager.h"
#include "linkboard/LinkGameManager.h"
#include "platform/Canvas.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"

namespace sl::render {

Rect SceneRenderer::Viewport(Vector2 outputSize) {
  const float w = std::floor(std::fmax(outputSize.x, 0.0f)), h = std::floor(std::fmax(outputSize.y, 0.0f));
  if (!(w > 0) || !(h > 0)) return {};
  float vw = w, vh = h;
  if (w / h > kAspect)
    vw = std::clamp(std::round(h * kAspect), 1.0f, w);
  else
    vh = std::clamp(std::round(w / kAspect), 1.0f, h);
  return {std::floor((w - vw) / 2), std::floor((h - vh) / 2), vw, vh};
}

void SceneRenderer::Build(Scene& scene, Vector2 outputSize, DrawList& out) {
  out.Clear();
  mSections = {};
  const Rect vp = Viewport(outputSize);
  if (vp.width <= 0 || vp.height <= 0) return;
  mCamera.SetViewport(vp);

  // Dark bars where the picture does not reach.
  if (vp.x > 0) {
    out.FillRect({0, 0, vp.x, outputSize.y}, kLetterbox);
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
  for (const auto& child : scene.root().children()) {
    GameObject* obj = child.get();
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
  const Rect field{vp.x, vp.y, vp.width, Camera::kBandBottom * s};
  mSections.battlefieldBegin = static_cast<uint32_t>(out.cmds.size());
  out.PushClip(field);
  mBattlefield.Paint(mWorld, mCamera, field, out);
  out.PopClip();
  mSections.battlefieldEnd = static_cast<uint32_t>(out.cmds.size());

  mSections.boardBegin = mSections.battlefieldEnd;
  out.FillRect({vp.x, field.y + field.height, vp.width, vp.height - field.height}, BoardPainter::kBackdrop);
  mBoard.Paint(mBoards, vp, out);
  mSections.boardEnd = static_cast<uint32_t>(out.cmds.size());

  mSections.uiBegin = mSections.boardEnd;
  mUI.Paint(mCanvases, vp, out);
  mSections.uiEnd = static_cast<uint32_t>(out.cmds.size());
  out.PopClip();
}

}  // namespace sl::render
