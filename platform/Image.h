// A UI image: a sprite from an atlas drawn over the object's rectangle,
// tinted by its colour. Without a sprite it is a plain coloured rectangle.
// Switching the component off hides it and stops it taking touches.
#pragma once

#include <string>

#include "platform/Graphic.h"

namespace sl {

struct Sprite;

class Image : public Graphic {
 public:
  // The sprite asset (owned by the sprite registry), or nullptr.
  const Sprite* sprite() const { return mSprite; }
  void SetSprite(const Sprite* sprite) { mSprite = sprite; }
  // Looks the sprite up in the registry; a name it does not hold gives no sprite.
  void SetSprite(const std::string& atlas, const std::string& name);
  // "ATLAS/NAME" of the sprite, empty without one.
  std::string spriteName() const;

  // Keeps the sprite's proportions inside the rectangle.
  bool preserveAspect() const { return mPreserveAspect; }
  void SetPreserveAspect(bool value) { mPreserveAspect = value; }

  // Where the sprite is drawn, in surface pixels: the rectangle, or the
  // largest centred part of it with the sprite's proportions.
  Rect DrawRect() const;

 protected:
  void OnPopulateMesh(std::vector<UIVertex>& verts) override;

 private:
  const Sprite* mSprite = nullptr;
  bool mPreserveAspect = false;
};

}  // namespace sl
