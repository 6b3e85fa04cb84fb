// The request channel of the two generic pop-ups: a caller fills in what a
// message box or a toast should say and asks for the screen, which reads
// the model when it is shown. Each request overwrites what it sets.
#pragma once

#include <functional>
#include <string>

#include "model/ModelBase.h"

namespace sl {

class MessageBoxModel : public ModelBase {
 public:
  static constexpr const char* DefaultTitle = "提示";

  const std::string& ToastTips() const { return mToastTips; }
  void SetToastTips(const std::string& rValue) { mToastTips = rValue; }
  const std::string& TxTitle() const { return mTxTitle; }
  void SetTxTitle(const std::string& rValue) { mTxTitle = rValue; }
  const std::string& TxContent() const { return mTxContent; }
  void SetTxContent(const std::string& rValue) { mTxContent = rValue; }
  bool IsCloseBtnShow() const { return mIsCloseBtnShow; }
  void SetIsCloseBtnShow(bool bValue) { mIsCloseBtnShow = bValue; }
  bool IsCancelBtnShow() const { return mIsCancelBtnShow; }
  void SetIsCancelBtnShow(bool bValue) { mIsCancelBtnShow = bValue; }
  bool IsConfirmBtnShow() const { return mIsConfirmBtnShow; }
  void SetIsConfirmBtnShow(bool bValue) { mIsConfirmBtnShow = bValue; }

  // Run when the player cancels or confirms; empty means the box only closes.
  std::function<void()> OnCancelEvent;
  std::function<void()> OnConfirmEvent;

  // Fills every field of the message box and shows it.
  void ShowMessageBox(const std::string& rTxTitle, const std::string& rTxContent, bool bIsCloseBtnShow,
                      bool bIsCancelBtnShow, bool bIsConfirmBtnShow, std::function<void()> rOnCancelEvent,
                      std::function<void()> rOnConfirmEvent);
  // A message box with the default title, all three buttons and only a confirm action.
  void ShowMessageBox(const std::string& rTxContent, std::function<void()> rOnConfirmEvent);
  // Shows a short notice and plays the "Hint" cue.
  void ShowToast(const std::string& rTips);

 private:
  std::string mToastTips;
  std::string mTxTitle = DefaultTitle;
  std::string mTxContent;
  bool mIsCloseBtnShow = true;
  bool mIsCancelBtnShow = true;
  bool mIsConfirmBtnShow = true;
};

}  // namespace sl
