/*
 * Stores a request's texts, button flags and callbacks before asking for the matching screen; the
 * short overload goes through the full one, while a toast touches only its own text and leaves a
 * message box's fields alone.
 */
#include "model/MessageBoxModel.h"

#include <utility>

#include "core/GameHandles.h"
#include "core/UIBoxType.h"
#include "platform/Audio.h"

namespace sl {
void MessageBoxModel::ShowMessageBox(const std::string& rTxTitle, const std::string& rTxContent, bool bIsCloseBtnShow,
                                     bool bIsCancelBtnShow, bool bIsConfirmBtnShow,
                                     std::function<void()> rOnCancelEvent, std::function<void()> rOnConfirmEvent) {
  SetTxTitle(rTxTitle);
  SetTxContent(rTxContent);
  SetIsCloseBtnShow(bIsCloseBtnShow);
  SetIsCancelBtnShow(bIsCancelBtnShow);
  SetIsConfirmBtnShow(bIsConfirmBtnShow);
  // Both callbacks are replaced even by empty ones, so an action left by an earlier box cannot run
  // for this one.
  OnCancelEvent = std::move(rOnCancelEvent);
  OnConfirmEvent = std::move(rOnConfirmEvent);
  GameHandles::ShowBox(UIBoxType::MessageBox);
}

void MessageBoxModel::ShowMessageBox(const std::string& rTxContent, std::function<void()> rOnConfirmEvent) {
  ShowMessageBox(DefaultTitle, rTxContent, true, true, true, nullptr, std::move(rOnConfirmEvent));
}

void MessageBoxModel::ShowToast(const std::string& rTips) {
  SetToastTips(rTips);
  GameHandles::ShowBox(UIBoxType::Toast);
  AudioPlayer::Play("Hint");
}

}  // namespace sl
