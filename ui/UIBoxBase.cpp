/*
 * Visibility is just the object's active flag; overriding screens call these to switch it.
 */
#include "ui/UIBoxBase.h"

#include "platform/GameObject.h"

namespace sl {

void UIBoxBase::ShowBox() { gameObject().SetActive(true); }
void UIBoxBase::HideBox() { gameObject().SetActive(false); }

}  // namespace sl
