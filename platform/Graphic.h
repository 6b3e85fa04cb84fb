// Base of everything the UI draws (images, texts, invisible hit areas). A
// graphic covers its object's RectTransform; it draws with `color` times the
// tint its selectable control gives it, through a material (empty: the
// default one).
//
// A graphic is also the object's hit area: with raycastTarget set, a press
// inside its rectangle goes to it (and on to the nearest handler object, see
// platform/HitArea.h). Graphics draw in a depth-first walk of their canvas,
// later ones on top, so the later one takes the press; a canvas with a higher
// sorting order is above a lower one and all UI is above the world. Only
// graphics that are active in the hierarchy and enabled are hit.
//
// For drawing, Rebuild() refreshes the mesh (a quad over the rectangle, in
// surface pixels) and the material; subclasses change what they produce.
#pragma once

#include <string>
#include <vector>

#include "platform/HitArea.h"
#include "platform/Math.h"

namespace sl {

class Canvas;
class RectTransform;

struct UIVertex {
  Vector2 position;  // surface pixels
  Color color;
  Vector2 uv;
};

class Graphic : public HitArea {
 public:
  Color color() const { return mColor; }
  void SetColor(Color c) { mColor = c; }
  // Multiplies the colour; selectable controls tint their target graphic.
  Color tint() const { return mTint; }
  void SetTint(Color c) { mTint = c; }
  // color() times tint().
  Color drawColor() const;

  bool raycastTarget() const { return mRaycastTarget; }
  void SetRaycastTarget(bool value) { mRaycastTarget = value; }

  // Material name; empty for the default material.
  const std::string& material() const { return mMaterial; }
  void SetMaterial(std::string name) { mMaterial = std::move(name); }

  // The object's RectTransform, or nullptr (then the graphic covers nothing).
  RectTransform* rectTransform() const;
  // The root canvas it draws on, or nullptr.
  Canvas* canvas() const;

  // Hit area: the rectangle in surface pixels, touched only as a raycast target.
  Rect ScreenRect() const override;
  bool Contains(Vector2 screenPoint) const override;
  float SortKey() const override;

  // Refreshes geometry and material for drawing.
  void Rebuild();
  const std::vector<UIVertex>& mesh() const { return mMesh; }
  // The material chosen by the last Rebuild().
  const std::string& renderMaterial() const { return mRenderMaterial; }

 protected:
  virtual void UpdateMaterial();
  virtual void UpdateGeometry();
  // Fills `verts` with what the graphic draws: by default one quad.
  virtual void OnPopulateMesh(std::vector<UIVertex>& verts);
  // Appends the four corners of `r`, counter-clockwise from the bottom-left.
  static void AddQuad(std::vector<UIVertex>& verts, Rect r, Color c);

  std::vector<UIVertex> mMesh;
  std::string mRenderMaterial;

 private:
  Color mColor = Color::white();
  Color mTint = Color::white();
  bool mRaycastTarget = true;
  std::string mMaterial;
};

}  // namespace sl
