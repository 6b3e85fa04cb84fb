/*
 * Stores what a message box or toast should say and then opens the matching screen. The content
 * has to be set first, because the screen reads the model when it is shown.
 */
#include "model/MessageBoxModel.h"

#include <utility>

#include "platform/Audio.h"
#include "ui/UIBoxType.h"
#include "ui/UIManager.h"

namespace sl {
namespace {
void ShowScreen(UIBoxType type) {
  // Without a UI manager the request is stored but nothing opens.
  if (UIManager::instance) UIManager::instance->ShowBox(type);
}
}  // namespace

void MessageBoxModel::ShowMessageBox(const std::string& rTxTitle, const std::string& rTxContent, bool bIsCloseBtnShow,
                                     bool bIsCancelBtnShow, bool bIsConfirmBtnShow,
                                     std::function<void()> rOnCancelEvent, std::function<void()> rOnConfirmEvent) {
  SetTxTitle(rTxTitle);
  SetTxContent(rTxContent);
  SetIsCloseBtnShow(bIsCloseBtnShow);
  SetIsCancelBtnShow(bIsCancelBtnShow);
  SetIsConfirmBtnShow(bIsConfirmBtnShow);
  // Both actions are replaced even when empty, so a callback from an earlier box cannot run for
  // this one.
  OnCancelEvent = std::move(rOnCancelEvent);
  OnConfirmEvent = std::move(rOnConfirmEvent);
  ShowScreen(UIBoxType::MessageBox);
}

void MessageBoxModel::ShowMessageBox(const std::string& rTxContent, std::function<void()> rOnConfirmEvent) {
  ShowMessageBox(DefaultTitle, rTxContent, true, true, true, nullptr, std::move(rOnConfirmEvent));
}

void MessageBoxModel::ShowToast(const std::string& rTips) {
  SetToastTips(rTips);
  ShowScreen(UIBoxType::Toast);
  AudioPlayer::Play("Hint");
}

}  // namespace sl
