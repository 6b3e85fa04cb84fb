/*
 * Turns a tree of board objects into draw commands in two stages: a recursive walk records the
 * enabled sprites and labels it reaches, with output position and sorting order, then the sorted
 * records are drawn. The walk also gathers linked tiles into a separate list, drawn as a path
 * between two sorting layers. The viewport scale and the current tile's link state live in
 * members, so they are set before the walk starts, and the link state is put back when a tile's
 * subtree ends.
 */
#include "render/BoardPainter.h"

#include <algorithm>
#include <cmath>

#include "linkboard/BlockEntity.h"
#include "linkboard/LinkBlock.h"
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
  // States are told apart by address, so the current state counts as the default only if it points
  // into the controller's own list.
  return def >= 0 && static_cast<size_t>(def) < controller->states.size() && state != &controller->states[def];
}

}  // namespace

float BoardPainter::PopScale(float normalizedTime) {
  // The negated test also sends NaN to 1. In between, the sine rises and falls back: 0.5 gives 1 +
  // 0.2 * 1 = 1.2, and both ends meet 1 without a jump.
  if (!(normalizedTime > 0) || normalizedTime >= 1) return 1;
  return 1 + kPop * std::sin(normalizedTime * kPi);
}

// With a 360x640 viewport at the origin mScale is 0.5, so layout point (360, 0) lands at (180,
// 640), the middle of the bottom edge.
Vector2 BoardPainter::ToOutput(Vector3 p) const {
  // Board objects stand from the layout's bottom edge, which is the picture's.
  return {mViewport.x + p.x * mScale, mViewport.y + mViewport.height - p.y * mScale};
}

void BoardPainter::Paint(const std::vector<GameObject*>& roots, Rect viewport, DrawList& out) {
  mViewport = viewport;
  mScale = viewport.width / kLayoutWidth;
  mSeq = 0;
  mItems.clear();
  mChain.clear();
  mChainFace = nullptr;
  mChainIndex = -1;
  mLinkBar = nullptr;
  for (const GameObject* root : roots) Walk(*root, WorldMatrix{}, {1, 1});
  // Equal orders fall back to seq, the walk order, so parents stay under their children; std::sort
  // alone would not keep that.
  std::sort(mItems.begin(), mItems.end(), [](const Item& a, const Item& b) {
    return a.order != b.order ? a.order < b.order : a.seq < b.seq;
  });
  // An empty chain counts as drawn. Otherwise the path goes in just before the first item above
  // mChainOrder, so items of that same order lie under it.
  bool chainDrawn = mChain.empty();
  for (const Item& it : mItems) {
    if (!chainDrawn && it.order > mChainOrder) {
      PaintChain(out);
      chainDrawn = true;
    }
    if (!it.label) {
      // The void pointer must have been stored from exactly this type; the label flag set in Walk
      // tells which cast is valid.
      const auto& sr = *static_cast<const SpriteRenderer*>(it.item);
      const Vector2 size{sr.size.x * std::fabs(it.scale.x) * mScale, sr.size.y * std::fabs(it.scale.y) * mScale};
      if (it.chained) {
        const float grow = kChainRingGrow * mScale;
        // The ring is a larger copy laid first: 10 extra layout pixels in each dimension leave 5
        // showing on every side of the face.
        mShapes.Upright(out, sr.sprite, kChainRing, it.centre, {size.x + grow, size.y + grow}, kRoundness);
        mShapes.Upright(out, sr.sprite, Mix(sr.color, Color::white(), kChainLight), it.centre, size, kRoundness);
      } else {
        mShapes.Upright(out, sr.sprite, sr.color, it.centre, size, kRoundness);
      }
      continue;
    }
    const auto& label = *static_cast<const TextMesh*>(it.item);
    if (label.text.empty() || label.color.a <= 0) continue;
    float font = label.fontSize * std::fabs(it.scale.y) * mScale;
    // With a 100 pixel limit and 5 characters the cap is 90 / 3.1, about 29 pixels; a font already
    // smaller is kept.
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
  // No item lay above mChainOrder, so the path goes on top of everything.
  if (!chainDrawn) PaintChain(out);
}

void BoardPainter::PaintChain(DrawList& out) {
  // The walk meets tiles in tree order, but the bands must join neighbours by link index.
  std::sort(mChain.begin(), mChain.end(), [](const ChainTile& a, const ChainTile& b) { return a.index < b.index; });
  // A rim under the path, then the path: a band from centre to centre and a round stop at every
  // tile, which the number sits on. The last tile's stop is larger: where the chain merges.
  for (int pass = 0; pass < 2; ++pass) {
    const Color color = pass == 0 ? kChainRim : kChainPath;
    // Both edges add 0.03, so a 100 pixel tile gets a 52 pixel rim disc under its 46 pixel stop.
    // Finishing the rim pass first keeps one tile's rim from covering its neighbour's path.
    const float rim = pass == 0 ? 2 * kChainRimWidth : 0;
    for (size_t i = 0; i < mChain.size(); ++i) {
      const Vector2 c = mChain[i].centre;
      const float stop = mChain[i].size * ((i + 1 == mChain.size() ? kChainHead : kChainStop) + rim);
      out.Circle({c.x - stop / 2, c.y - stop / 2, stop, stop}, color);
      if (i + 1 < mChain.size()) out.Line(c, mChain[i + 1].centre, mChain[i].size * (kChainWidth + rim), color);
    }
  }
}

void BoardPainter::Walk(const GameObject& obj, const WorldMatrix& parent, Vector2 parentScale) {
  if (!obj.activeSelf() || &obj == mLinkBar) return;
  // A link tile: in the chain its face is lit and the path stands for its link bar.
  const void* outerFace = mChainFace;
  const int outerIndex = mChainIndex;
  const GameObject* outerBar = mLinkBar;
  if (const auto* entity = obj.GetComponent<BlockEntity>()) {
    // Set for a block entity whether linked or not, so its bar is skipped either way. A null bar
    // matches no object.
    mLinkBar = entity->LinkLine;
    if (mLinkBar)
      if (const auto* bar = mLinkBar->GetComponent<SpriteRenderer>()) mChainOrder = bar->sortingOrder;
    const auto* block = obj.GetComponent<LinkBlock>();
    const bool linked = block && block->IsLink && block->LinkIndex() >= 0;
    mChainFace = linked ? entity->SR : nullptr;
    mChainIndex = linked ? block->LinkIndex() : -1;
  }
  Vector3 localScale = obj.localScale();
  if (const Animator* anim = obj.GetComponent<Animator>(); anim && anim->enabled() && Upgrading(*anim)) {
    // The pop enters the local scale before the matrix is built, so children grow and move with
    // the tile.
    const float pop = PopScale(anim->normalizedTime());
    localScale = localScale * pop;
  }
  const WorldMatrix world = parent * WorldMatrix::TRS(obj.localPosition(), obj.localRotation(), localScale);
  const Vector2 scale{parentScale.x * localScale.x, parentScale.y * localScale.y};
  const Vector2 centre = ToOutput(world.translation());
  for (const auto& owned : obj.components()) {
    if (!owned->enabled()) continue;
    if (auto* sr = dynamic_cast<const SpriteRenderer*>(owned.get())) {
      const bool chained = mChainFace && sr == mChainFace;
      // Only an enabled face gets this far; a disabled one adds no stop, and the path joins its
      // neighbours directly.
      if (chained)
        mChain.push_back({mChainIndex, centre,
                          std::min(sr->size.x * std::fabs(scale.x), sr->size.y * std::fabs(scale.y)) * mScale});
      mItems.push_back({sr, false, centre, scale, 0, sr->sortingOrder, mSeq++, chained});
    } else if (auto* label = dynamic_cast<const TextMesh*>(owned.get())) {
      // A label sharing its parent with a sprite (a tile's number beside its face) stays inside that sprite.
      float width = 0;
      // The widest sibling sprite sets the limit. Siblings start from parentScale, not from this
      // label's own scale. Finding none leaves 0, which means no limit.
      if (const GameObject* up = obj.parent())
        for (const auto& sibling : up->children())
          if (const auto* face = sibling.get() != &obj ? sibling->GetComponent<SpriteRenderer>() : nullptr)
            width = std::max(width, face->size.x * std::fabs(sibling->localScale().x * parentScale.x));
      mItems.push_back({label, true, centre, scale, width * mScale, label->sortingOrder, mSeq++, false});
    }
  }
  for (const auto& child : obj.children()) Walk(*child, world, scale);
  // The next sibling must see the enclosing tile's state, not this one's.
  mChainFace = outerFace;
  mChainIndex = outerIndex;
  mLinkBar = outerBar;
}

}  // namespace sl::render
