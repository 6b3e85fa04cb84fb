// An invisible hit area: a graphic that draws nothing (no material update,
// no geometry, an empty mesh) but still takes touches over its rectangle.
#pragma once

#include "platform/Graphic.h"

namespace sl {

class EmptyGraphic : public Graphic {
 protected:
  void UpdateMaterial() override;
  void UpdateGeometry() override;
  void OnPopulateMesh(std::vector<UIVertex>& verts) override;
};

}  // namespace sl
