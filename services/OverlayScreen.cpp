/*
 * Holds one layout-built object by weak reference and hands it out only while it belongs to the
 * current scene; otherwise Get builds another.
 */
#include "services/OverlayScreen.h"

#include "platform/Scene.h"
#include "platform/UILayout.h"

namespace sl {

OverlayScreen::~OverlayScreen() { Discard(); }

void OverlayScreen::Discard() {
  // Reads the reference directly, not through Existing, so a screen in a scene that is no longer
  // current is destroyed too.
  if (GameObject* obj = mObject.get()) {
    obj->SetActive(false);
    if (Scene* scene = obj->scene()) scene->Destroy(obj);
  }
  mObject.reset();
}

GameObject* OverlayScreen::Existing() const {
  GameObject* obj = mObject.get();
  return obj && obj->scene() == Scene::Current() ? obj : nullptr;
}

bool OverlayScreen::Shown() const {
  GameObject* obj = Existing();
  return obj && obj->activeInHierarchy();
}

GameObject* OverlayScreen::Get(std::string& error, bool* built) {
  if (built) *built = false;
  if (GameObject* obj = Existing()) return obj;
  Scene* scene = Scene::Current();
  GameObject* canvas = scene ? scene->Find("Canvas") : nullptr;
  if (!canvas) {
    error = "no Canvas in the scene";
    return nullptr;
  }
  GameObject* obj = UILayout::Load(mLayout, *canvas, error);
  if (!obj) return nullptr;
  // Kept hidden so the caller can bind its widgets before the player sees it.
  obj->SetActive(false);
  mObject = obj;
  if (built) *built = true;
  return obj;
}

void OverlayScreen::Show(GameObject& screen) {
  screen.SetAsLastSibling();
  screen.SetActive(true);
}

}  // namespace sl
