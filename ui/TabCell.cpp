/*
 * Keeps a tab's highlight and label colour in step with one flag; either widget may be absent.
 */
#include "ui/TabCell.h"

#include "platform/Image.h"
#include "platform/Text.h"

namespace sl {

void TabCell::SetIsOn(bool value) {
  mIsOn = value;
  SetOnState();
}

void TabCell::SetOnState() {
  if (OnImage) OnImage->SetEnabled(mIsOn);
  if (TxName) TxName->SetColor(mIsOn ? OnColor : NormalColor);
}

}  // namespace sl
