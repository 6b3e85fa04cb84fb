// The backup screen, opened from the settings: it asks the online services
// to back the saved game up and shows the wait, then the transfer code in
// large letters with how long it is valid, or why the backup failed. When
// another device backed the player up since, it asks whether to replace
// that backup (Replace backs up anyway, Keep leaves it). The close and OK
// buttons hide it; an answer that comes after the screen was closed (or
// opened again) is dropped.
#pragma once

#include <functional>
#include <string>

#include "ui/UIBoxBase.h"

namespace sl {

class GameObject;
class OnlineServices;
class Text;
struct BackupResult;

class BackupView : public UIBoxBase {
 public:
  Text* StateText = nullptr;   // the wait or the failure
  GameObject* CodeObj = nullptr;
  Text* CodeText = nullptr;
  Text* NoteText = nullptr;    // how long the code is valid
  GameObject* OkObj = nullptr;
  GameObject* ReplaceObj = nullptr;  // Replace and Keep answer a conflict
  GameObject* KeepObj = nullptr;

  // Adds the screen to its object and binds "Panel/BtnClose", "Panel/BtnOk",
  // "Panel/BtnReplace" and "Panel/BtnKeep".
  static bool Wire(GameObject& screen, std::string& error);

  // Shows the screen waiting and asks `services` for a backup.
  void BackUp(OnlineServices& services);
  // Shows the answer to the backup.
  void ShowResult(const BackupResult& result);

  void OnBtnClose_Clicked();
  // Backs up over the other device's backup.
  void OnBtnReplace_Clicked();

 private:
  // Shows the wait and sends the request `send` makes.
  void Ask(const std::function<void(OnlineServices&, std::function<void(const BackupResult&)>)>& send);
  void ShowButtons(bool bConflict);

  OnlineServices* mServices = nullptr;
  int mAsked = 0;  // counts the requests; only the last one's answer is shown
};

}  // namespace sl
