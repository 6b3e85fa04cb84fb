/*
 * Copies the message box model's texts and button flags into the widgets on each ShowBox, and
 * passes cancel and confirm clicks to the actions held by that model. The view keeps none of the
 * request itself: an action is read from the model at the moment of the click.
 */
#include "ui/MessageBoxView.h"

#include <functional>

#include "model/Model.h"
#include "platform/GameObject.h"
#include "platform/Text.h"
#include "ui/UIScene.h"

namespace sl {

namespace {

// Runs a model action from a copy: the action may make a new request,
// which replaces the model's action while it runs.
void Run(const std::function<void()>& action) {
  // A request may come without an action, and calling an empty std::function throws; such a click
  // just closes the box.
  if (!action) return;
  std::function<void()> copy = action;
  copy();
}

}  // namespace

bool MessageBoxView::Wire(GameObject& screen, std::string& error) {
  MessageBoxView& view = screen.AddComponent<MessageBoxView>();
  if (!(view.TxTitle = FindScreenWidget<Text>(screen, "Panel/TxTitle", error, "text"))) return false;
  if (!(view.TxContent = FindScreenWidget<Text>(screen, "Panel/TxContent", error, "text"))) return false;
  // The buttons are kept as objects as well as bound below, so that ShowBox can switch each one on
  // or off.
  if (!(view.CloseBtn = FindScreenObject(screen, "Panel/CloseBtn", error))) return false;
  if (!(view.CancelBtn = FindScreenObject(screen, "Panel/CancelBtn", error))) return false;
  if (!(view.ConfirmBtn = FindScreenObject(screen, "Panel/ConfirmBtn", error))) return false;
  return BindScreenButton(screen, "Panel/CloseBtn", view, &MessageBoxView::OnBtnClose_Clicked, error) &&
         BindScreenButton(screen, "Panel/CancelBtn", view, &MessageBoxView::OnBtnCancel_Clicked, error) &&
         BindScreenButton(screen, "Panel/ConfirmBtn", view, &MessageBoxView::OnBtnConfirm_Clicked, error);
}

void MessageBoxView::ShowBox() {
  MessageBoxModel& model = Links.model->MessageBox();
  // The widgets are used without a null check, so the box may be shown only after Wire has
  // succeeded.
  TxTitle->SetText(model.TxTitle());
  TxContent->SetText(model.TxContent());
  CloseBtn->SetActive(model.IsCloseBtnShow());
  CancelBtn->SetActive(model.IsCancelBtnShow());
  ConfirmBtn->SetActive(model.IsConfirmBtnShow());
  UIBoxBase::ShowBox();
}

void MessageBoxView::OnBtnClose_Clicked() { HideBox(); }

void MessageBoxView::OnBtnCancel_Clicked() {
  Run(Links.model->MessageBox().OnCancelEvent);
  HideBox();
}

void MessageBoxView::OnBtnConfirm_Clicked() {
  Run(Links.model->MessageBox().OnConfirmEvent);
  HideBox();
}

}  // namespace sl
