#include "render/BoardPainter.h"

#include <algorithm>
#include <cmath>

#include "platform/Animator.h"
#include "platform/AnimatorController.h"
#include "platform/GameObject.h"
#include "platform/SpriteRenderer.h"
#include "platform/TextMesh.h"

namespace sl::render {

namespace {

// An animator away from its default state plays the tile's upgrade.
bool Upgrading(const Animator& anim) {
  const AnimatorController* controller = anim.controller();
  const AnimatorState* state = anim.currentState();
  if (!controller || !state || controller->states.empty()) return false;
  const int def = controller->defaultStateIndex();
  return def >= 0 && static_cast<size_t>(def) < controller->states.size() && state != &controller->states[def];
}

}  // namespace

float BoardPainter::PopScale(float normalizedTime) {
  if (!(normalizedTime > 0) || normalizedTime >= 1) return 1;
  return 1 + kPop * std::sin(normalizedTime * kPi);
}

Vector2 BoardPainter::ToOutput(Vector3 p) const {
  return {mViewport.x + p.x * mScale, mViewport.y + (kLayoutHeight - p.y) * mScale};
}

void BoardPainter::Paint(const std::vector<GameObject*>& roots, Rect viewport, DrawList& out) {
  mViewport = viewport;
  mScale = viewport.width / kLayoutWidth;
  mSeq = 0;
  mItems.clear();
  for (const GameObject* root : roots) Walk(*root, WorldMatrix{}, {1, 1});
  std::sort(mItems.begin(), mItems.end(), [](const Item& a, const Item& b) {
    return a.order != b.order ? a.order < b.order : a.seq < b.seq;
  });
  for (const Item& it : mItems) {
    if (!it.label) {
      const auto& sr = *static_cast<const SpriteRenderer*>(it.item);
      const Vector2 size{sr.size.x * std::fabs(it.scale.x) * mScale, sr.size.y * std::fabs(it.scale.y) * mScale};
      mShapes.Upright(out, sr.sprite, sr.color, it.centre, size, kRoundness);
      continue;
    }
    const auto& label = *static_cast<const TextMesh*>(it.item);
    if (label.text.empty() || label.color.a <= 0) continue;
    float font = label.fontSize * std::fabs(it.scale.y) * mScale;
    const float chars = float(label.text.size());
    // Long numbers shrink to fit their tile (digits are about 0.6 of the font size wide).
    if (it.labelWidth > 0) font = std::min(font, it.labelWidth * 0.9f / (0.62f * chars));
    if (font < 1) continue;
    const float w = it.labelWidth > 0 ? it.labelWidth : font * (0.7f * chars + 1);
    mRun[0].text = label.text;
    mRun[0].color = label.color;
    out.Text(mRun, {it.centre.x - w / 2, it.centre.y - font * 0.6f, w, font * 1.2f}, font, TextAlign::Center,
             TextVAlign::Middle);
  }
}

void BoardPainter::Walk(const GameObject& obj, const WorldMatrix& parent, Vector2 parentScale) {
  if (!obj.activeSelf()) return;
  Vector3 localScale = obj.localScale();
  if (const Animator* anim = obj.GetComponent<Animator>(); anim && anim->enabled() && Upgrading(*anim)) {
    const float pop = PopScale(anim->normalizedTime());
    localScale = localScale * pop;
  }
  const WorldMatrix world = parent * WorldMatrix::TRS(obj.localPosition(), obj.localRotation(), localScale);
  const Vector2 scale{parentScale.x * localScale.x, parentScale.y * localScale.y};
  const Vector2 centre = ToOutput(world.translation());
  for (const auto& owned : obj.components()) {
    if (!owned->enabled()) continue;
    if (auto* sr = dynamic_cast<const SpriteRenderer*>(owned.get())) {
      mItems.push_back({sr, false, centre, scale, 0, sr->sortingOrder, mSeq++});
    } else if (auto* label = dynamic_cast<const TextMesh*>(owned.get())) {
      // A label sharing its parent with a sprite (a tile's number beside its face) stays inside that sprite.
      float width = 0;
      if (const GameObject* up = obj.parent())
        for (const auto& sibling : up->children())
          if (const auto* face = sibling.get() != &obj ? sibling->GetComponent<SpriteRenderer>() : nullptr)
            width = std::max(width, face->size.x * std::fabs(sibling->localScale().x * parentScale.x));
      mItems.push_back({label, true, centre, scale, width * mScale, label->sortingOrder, mSeq++});
    }
  }
  for (const auto& child : obj.children()) Walk(*child, world, scale);
}

}  // namespace sl::render
