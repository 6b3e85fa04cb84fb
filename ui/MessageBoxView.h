// The generic message box: a title, a text (with colour markup) and up to
// three buttons (close, cancel, confirm), all taken from the message box
// model when it is shown. Cancel and confirm run the caller's action, then
// close the box; close only closes it.
#pragma once

#include <string>

#include "ui/UIBoxBase.h"

namespace sl {

class GameObject;
class Text;

class MessageBoxView : public UIBoxBase {
 public:
  Text* TxTitle = nullptr;
  Text* TxContent = nullptr;
  GameObject* CloseBtn = nullptr;
  GameObject* CancelBtn = nullptr;
  GameObject* ConfirmBtn = nullptr;

  // Adds the screen to its object, finds the texts and binds the three buttons.
  static bool Wire(GameObject& screen, std::string& error);

  // Takes the texts and the buttons to show from the model, then shows the box.
  void ShowBox() override;
  void OnBtnClose_Clicked();
  void OnBtnCancel_Clicked();
  void OnBtnConfirm_Clicked();
};

}  // namespace sl
