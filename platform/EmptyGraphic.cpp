#include "platform/EmptyGraphic.h"

namespace sl {

// Nothing to draw and no material to choose: the graphic only takes touches.
void EmptyGraphic::UpdateMaterial() {}
void EmptyGraphic::UpdateGeometry() {}
void EmptyGraphic::OnPopulateMesh(std::vector<UIVertex>& verts) { verts.clear(); }

}  // namespace sl
