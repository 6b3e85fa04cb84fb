/*
 * Shows a short notice, places it near the button it answers and takes it away after a delay.
 * ShowBox reads the text from the model, places the card and starts the ShowToast routine, whose
 * handle is kept so that a newer notice or an early hide can stop it.
 */
#include "ui/ToastView.h"

#include "model/Model.h"
#include "platform/Button.h"
#include "platform/Canvas.h"
#include "platform/GameObject.h"
#include "platform/RectTransform.h"
#include "platform/Scene.h"
#include "platform/Text.h"
#include "ui/UIScene.h"

namespace sl {

bool ToastView::Wire(GameObject& screen, std::string& error) {
  ToastView& view = screen.AddComponent<ToastView>();
  view.Bg = FindScreenWidget<RectTransform>(screen, "Bg", error, "layout rectangle");
  view.Tips = view.Bg ? FindScreenWidget<Text>(screen, "Bg/Tips", error, "text") : nullptr;
  if (!view.Tips) return false;
  view.mLayoutPosition = view.Bg->anchoredPosition();
  return true;
}

void ToastView::Place() {
  // Starting from the layout position keeps the shifts of earlier notices from adding up, and the
  // card is measured from there below.
  Bg->SetAnchoredPosition(mLayoutPosition);
  double pressedAt = 0;
  const Button* tapped = Button::LastPressed(pressedAt);
  if (!tapped || !tapped->isActiveAndEnabled() || Time::time() - pressedAt > kAnswerSeconds) return;
  const RectTransform* button = tapped->gameObject().GetComponent<RectTransform>();
  const Canvas* canvas = Bg->canvas();
  if (!button || !canvas) return;
  const Rect b = button->WorldRect(), card = Bg->WorldRect(), surface = canvas->pixelRect();
  const float scale = Bg->WorldSpace().scale.y;
  if (!(scale > 0)) return;
  // Centre heights on the surface: under the button, else over it.
  const float below = b.y - kGap * scale - card.height / 2;
  const float above = b.y + b.height + kGap * scale + card.height / 2;
  float y;
  if (below - card.height / 2 >= surface.y + kBottomFree * scale)
    y = below;
  else if (above + card.height / 2 <= surface.y + surface.height - kTopFree * scale)
    y = above;
  else
    return;
  // The shift is measured on the surface and divided by the scale to give canvas units. With scale
  // 2, a button bottom at 400 and a card 100 high, below is 400 - 28 - 50 = 322; a card centred at
  // 500 then moves by -89 units.
  const float now = card.y + card.height / 2;
  Bg->SetAnchoredPosition(mLayoutPosition + Vector2{0, (y - now) / scale});
}

void ToastView::ShowBox() {
  Tips->SetText(Links.model->MessageBox().ToastTips());
  Place();
  UIBoxBase::ShowBox();
  // The old timer must go first, or it would hide the new notice too early.
  if (mCoroutine) {
    mCoroutine.Stop();
    mCoroutine = RoutineHandle();
  }
  mCoroutine = StartRoutine(ShowToast());
}

void ToastView::HideBox() {
  UIBoxBase::HideBox();
  if (mCoroutine) {
    mCoroutine.Stop();
    mCoroutine = RoutineHandle();
  }
}

Routine ToastView::ShowToast() {
  co_await WaitForSeconds(kShowSeconds);
  HideBox();
}

}  // namespace sl
