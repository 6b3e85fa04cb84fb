/*
 * Works out what a graphic draws and where it can be hit, reading its object's RectTransform at
 * each call instead of caching a rectangle. Rebuild() stores the resulting vertices and material
 * name, so a move, tint or material change shows in mesh() and renderMaterial() only after the
 * next rebuild.
 */
#include "platform/Graphic.h"

#include "platform/Canvas.h"
#include "platform/GameObject.h"
#include "platform/RectTransform.h"

namespace sl {

Color Graphic::drawColor() const {
  return {mColor.r * mTint.r, mColor.g * mTint.g, mColor.b * mTint.b, mColor.a * mTint.a};
}

RectTransform* Graphic::rectTransform() const { return gameObject().GetComponent<RectTransform>(); }

Canvas* Graphic::canvas() const { return Canvas::RootOf(gameObject()); }

Rect Graphic::ScreenRect() const {
  const RectTransform* rt = rectTransform();
  return rt ? rt->WorldRect() : Rect{};
}

// The base test calls the virtual ScreenRect(), so it follows the RectTransform unless a polygon
// is set.
bool Graphic::Contains(Vector2 screenPoint) const { return mRaycastTarget && HitArea::Contains(screenPoint); }

float Graphic::SortKey() const {
  // Within one key the input system prefers the object later in a
  // depth-first walk, which is the drawing order of a canvas.
  const Canvas* nearest = Canvas::NearestOf(gameObject());
  return Canvas::kOverlaySortKey + float(nearest ? nearest->sortingOrder() : 0);
}

void Graphic::Rebuild() {
  UpdateGeometry();
  UpdateMaterial();
}

void Graphic::UpdateMaterial() { mRenderMaterial = mMaterial; }

void Graphic::UpdateGeometry() { OnPopulateMesh(mMesh); }

void Graphic::OnPopulateMesh(std::vector<UIVertex>& verts) {
  verts.clear();
  AddQuad(verts, ScreenRect(), drawColor());
}

void Graphic::AddQuad(std::vector<UIVertex>& verts, Rect r, Color c) {
  // An empty rectangle adds no vertices, so a graphic without a RectTransform ends with an empty
  // mesh.
  if (r.width <= 0 || r.height <= 0) return;
  verts.push_back({{r.x, r.y}, c, {0, 0}});
  verts.push_back({{r.x + r.width, r.y}, c, {1, 0}});
  verts.push_back({{r.x + r.width, r.y + r.height}, c, {1, 1}});
  verts.push_back({{r.x, r.y + r.height}, c, {0, 1}});
}

}  // namespace sl
