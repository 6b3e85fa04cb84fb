// The restore question and its result. Given what a transfer code found, it
// restores at once when the backup holds everything this device has;
// otherwise it asks first, naming both games ("This device: 340 trophies,
// 25 games. Backup: 120 trophies, 9 games. Replace this device's game?")
// with Replace and Keep. Then it tells the player how the restore went.
#pragma once

#include <string>

#include "services/OnlineServices.h"
#include "ui/UIBoxBase.h"

namespace sl {

class GameObject;
class Text;

class RestoreAskView : public UIBoxBase {
 public:
  Text* QuestionText = nullptr;  // the question, then the result
  GameObject* ReplaceObj = nullptr;
  GameObject* KeepObj = nullptr;
  GameObject* OkObj = nullptr;

  // Adds the screen to its object and binds "Panel/BtnReplace",
  // "Panel/BtnKeep" and "Panel/BtnOk".
  static bool Wire(GameObject& screen, std::string& error);

  // Shows the question for `offer`, or restores at once when this device's
  // game is not newer.
  void Offer(OnlineServices& services, const RestoreOffer& offer);
  // Whether the question is on screen (not yet answered).
  bool Asking() const { return mAsking; }

  void OnBtnReplace_Clicked();
  void OnBtnKeep_Clicked();
  void OnBtnOk_Clicked();

 private:
  void Apply();
  void ShowMessage(const std::string& message);

  OnlineServices* mServices = nullptr;
  RestoreOffer mOffer;
  bool mAsking = false;
};

}  // namespace sl
