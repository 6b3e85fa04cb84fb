#include "ui/ToastView.h"

#include "model/Model.h"
#include "platform/GameObject.h"
#include "platform/Text.h"
#include "ui/UIScene.h"

namespace sl {

bool ToastView::Wire(GameObject& screen, std::string& error) {
  ToastView& view = screen.AddComponent<ToastView>();
  view.Tips = FindScreenWidget<Text>(screen, "Bg/Tips", error, "text");
  return view.Tips != nullptr;
}

void ToastView::ShowBox() {
  Tips->SetText(Model::Instance().MessageBox().ToastTips());
  UIBoxBase::ShowBox();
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
