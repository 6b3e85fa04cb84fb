/*
 * Stores the gray flag and passes the matching material to the graphic at once.
 */
#include "ui/GrayGraphic.h"

#include "platform/Graphic.h"

namespace sl {

void GrayGraphic::SetIsGray(bool value) {
  mIsGray = value;
  UpdateGray();
}

void GrayGraphic::UpdateGray() {
  if (!ImgGraphic) return;
  ImgGraphic->SetMaterial(mIsGray ? GrayMaterial : std::string());
}

}  // namespace sl
