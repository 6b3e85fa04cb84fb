/*
 * Converts the safe area from pixels into panel anchors, which are fractions of the canvas. Start
 * chooses the surface to measure against and makes the first fit; Update fits again only when the
 * area differs from the remembered one or the last attempt met an empty surface.
 */
#include "ui/SafeArea.h"

#include "platform/Canvas.h"
#include "platform/Debug.h"
#include "platform/GameObject.h"
#include "platform/RectTransform.h"
#include "platform/Scene.h"
#include "platform/Screen.h"

namespace sl {

void SafeArea::Start() {
  if (Scene* scene = gameObject().scene())
    if (GameObject* root = scene->root().FindDeep(kCanvasName)) mCanvas = root->GetComponent<Canvas>();
  if (!mCanvas) {
    // Without the named surface the panel is fitted to the canvas it lies on.
    mCanvas = Canvas::RootOf(gameObject());
    Debug::Log(std::string("SafeArea: no ") + kCanvasName + " with a canvas; using " +
               (mCanvas ? mCanvas->gameObject().name() : std::string("the screen")));
  }
  mRectTransform = gameObject().GetComponent<RectTransform>();
  mCurrentSafeArea = Screen::safeArea();
  ApplySaftArea();
}

void SafeArea::Update() {
  if (mRetry || Screen::safeArea() != mCurrentSafeArea) ApplySaftArea();
}

void SafeArea::ApplySaftArea() {
  if (!mRectTransform) return;
  const Rect s = Screen::safeArea();
  const Rect p = mCanvas ? mCanvas->pixelRect() : Rect{0, 0, float(Screen::width()), float(Screen::height())};
  // An empty surface has no fractions; try again next frame.
  mRetry = p.width <= 0 || p.height <= 0;
  if (mRetry) return;
  // On a surface of 1000 by 2000, a safe area at (0, 100) sized 1000 by 1800 gives the anchors (0,
  // 0.05) and (1, 0.95).
  mRectTransform->SetAnchorMin({s.x / p.width, s.y / p.height});
  mRectTransform->SetAnchorMax({(s.x + s.width) / p.width, (s.y + s.height) / p.height});
  // Reached only after a real fit; an empty surface returns earlier and relies on mRetry to come
  // back.
  mCurrentSafeArea = Screen::safeArea();
}

}  // namespace sl
