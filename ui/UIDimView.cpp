/*
 * Attaches the backdrop component; it looks up no widgets, so wiring always succeeds.
 */
#include "ui/UIDimView.h"

#include "platform/GameObject.h"

namespace sl {

bool UIDimView::Wire(GameObject& screen, std::string&) {
  screen.AddComponent<UIDimView>();
  return true;
}

}  // namespace sl
