/*
 * Resolves an atlas and sprite name to a sprite and draws it as one quad, with DrawRect() choosing
 * the part of the screen rectangle that quad covers.
 */
#include "platform/Image.h"

#include "platform/SpriteManager.h"

namespace sl {

void Image::SetSprite(const std::string& atlas, const std::string& name) {
  mSprite = SpriteManager::Instance().GetSprite(atlas, name);
}

std::string Image::spriteName() const { return mSprite ? mSprite->atlas + "/" + mSprite->name : std::string(); }

Rect Image::DrawRect() const {
  const Rect r = ScreenRect();
  if (!mPreserveAspect || !mSprite || mSprite->rect.width <= 0 || mSprite->rect.height <= 0 || r.width <= 0 ||
      r.height <= 0)
    return r;
  const float spriteAspect = mSprite->rect.width / mSprite->rect.height;
  // A 2:1 sprite in a 300 by 100 rectangle is limited by the height: it becomes 200 wide and moves
  // right by 50.
  if (r.width / r.height > spriteAspect) {
    const float w = r.height * spriteAspect;
    return {r.x + (r.width - w) / 2, r.y, w, r.height};
  }
  const float h = r.width / spriteAspect;
  return {r.x, r.y + (r.height - h) / 2, r.width, h};
}

void Image::OnPopulateMesh(std::vector<UIVertex>& verts) {
  verts.clear();
  AddQuad(verts, DrawRect(), drawColor());
}

}  // namespace sl
